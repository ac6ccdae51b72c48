<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>承認を待っています...</translation>
    </message>
</context>
</TS>
