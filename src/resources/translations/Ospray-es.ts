<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Esperando aprobación...</translation>
    </message>
</context>
</TS>
