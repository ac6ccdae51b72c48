<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Yok</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Onay bekleniyor...</translation>
    </message>
</context>
</TS>
