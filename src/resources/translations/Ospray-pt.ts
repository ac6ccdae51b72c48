<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Nenhum</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Aguardando aprovação...</translation>
    </message>
</context>
</TS>
