<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="da_DK">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Ingen</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Venter på godkendelse...</translation>
    </message>
</context>
</TS>
