<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Nessuno</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>In attesa di approvazione...</translation>
    </message>
</context>
</TS>
