<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Ожидание подтверждения...</translation>
    </message>
</context>
</TS>
