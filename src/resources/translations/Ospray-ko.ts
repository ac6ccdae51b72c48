<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>없음</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>승인 대기 중...</translation>
    </message>
</context>
</TS>
