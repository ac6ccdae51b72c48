<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Keines</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Warten auf Genehmigung...</translation>
    </message>
</context>
</TS>
