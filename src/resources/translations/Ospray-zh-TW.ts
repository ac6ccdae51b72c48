<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>正在等待核准...</translation>
    </message>
</context>
</TS>
