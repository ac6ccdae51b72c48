<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>En attente d'approbation...</translation>
    </message>
</context>
</TS>
