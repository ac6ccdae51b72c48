<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Geen</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Wachten op goedkeuring...</translation>
    </message>
</context>
</TS>
