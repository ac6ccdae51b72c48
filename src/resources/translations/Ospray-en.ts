<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Waiting for approval...</translation>
    </message>
</context>
</TS>
