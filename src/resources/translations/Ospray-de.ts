<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Strg+Alt+Entf senden</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Sitzung sperren</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Strg+Esc senden</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Zwischenablage als Tastenanschläge senden</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Sondertasten senden</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Vorhangmodus</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Benutzereingaben sperren</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Bildschirm aufzeichnen</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Alle überspringen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Fortfahren</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Bildschirm wechseln</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Alle Monitore</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>Monitor %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>256 Farben verwenden</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Option für weniger Datenverkehr (wählen Sie sie, wenn der Bildschirm wenige Farben zeigt)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>CopyRect-Dekodierung verwenden</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Option für weniger Datenverkehr (in der Regel zulassen)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Bildqualität</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Gering</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Videos in besserer Qualität sind größer. Das Hoch- und Herunterladen dauert länger und verursacht mehr Internetdatenverkehr.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Beste</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Komprimierungsstufe</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>&lt;html&gt;
&lt;body&gt;
&lt;ul style=&quot;margin-left: -32px;&quot;&gt;
&lt;li&gt;
&lt;p&gt;
Low compression reduces client CPU load but 
increases upload/download time and internet traffic.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
High compression increases client CPU load but
reduces upload/download time and internet traffic.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</source>
        <translation>&lt;html&gt;
&lt;body&gt;
&lt;ul style=&quot;margin-left: -32px;&quot;&gt;
&lt;li&gt;
&lt;p&gt;
Niedrige Komprimierung verringert die CPU-Last des Clients, 
erhöht aber die Upload-/Downloadzeit und den Internetdatenverkehr.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
Hohe Komprimierung erhöht die CPU-Last des Clients,
verringert aber die Upload-/Downloadzeit und den Internetdatenverkehr.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Audio aktivieren</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>Die kvr-URL ist ungültig</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>Das Gerät ist offline oder nicht erreichbar</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>Das Gerät hat die Verbindung abgelehnt. Starten Sie die Übernahme erneut...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>Mit dem Zielgerät ist bereits ein anderer Viewer verbunden</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>Das Zielgerät hat eine unerwartete Antwort gesendet</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>Keine Verbindung zum XMPP-Server</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Verbindung wird hergestellt...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>SKV-Sitzung wird gestartet...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>Die Verbindung zum Gerät wurde geschlossen</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>Das Gerät hat die Verbindung nicht rechtzeitig geöffnet</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>Der Bildschirm des Geräts hat nicht geantwortet</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Fehler bei der Verbindung zum Skv-Server</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
</context>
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
    <message>
        <source>Connection error</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv-Verbindungsfehler</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Das Zielgerät ist belegt</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Authentifizierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>Der Agent ist nicht mit XMPP verbunden</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Unerwartete Fehlermeldung des Servers</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Verbindung mit dem Gerät wird hergestellt...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Im Peer-to-Peer-Modus verbunden</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Im Relay-Modus verbunden</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Geräteverbindung wird geprüft...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Wird verbunden</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>TCP</source>
        <translation>TCP</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>Relay</source>
        <translation>Relay</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>Der Vorhangmodus ist derzeit nicht verfügbar. Bitte versuchen Sie es später erneut</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Wird initialisiert</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>Die aktuelle Version von %1 unterstützt das Format des übergebenen TakeOver-Links nicht.
Bitte aktualisieren Sie %1 oder wenden Sie sich an Ihren Administrator.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>Der Vorhangmodus ist aufgrund von Sicherheitsrichtlinien nicht verfügbar</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>Der Vorhangmodus wird vom Gerät nicht unterstützt</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>Beim Aktivieren des Vorhangmodus ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>Eine neue Version von %1 ist verfügbar. Öffnen Sie in Orvodesk die Geräteliste, wählen Sie Ihren&lt;br/&gt; Computer aus und verwenden Sie die Schaltfläche „Takeover“, um die aktualisierte Version von %2 herunterzuladen und zu installieren.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Gerät: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Status: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Verbindung: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Sitzungsdauer: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Skaliert</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Optimale Anpassung</translation>
    </message>
</context>
</TS>
