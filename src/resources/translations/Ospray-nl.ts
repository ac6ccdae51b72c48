<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Ctrl+Alt+Del verzenden</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Sessie vergrendelen</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Ctrl+Esc verzenden</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Klembord als toetsaanslagen verzenden</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Speciale toetsen verzenden</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Gordijnmodus</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Gebruikersinvoer blokkeren</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Scherm opnemen</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Alles overslaan</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Overslaan</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Opnieuw proberen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Doorgaan</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Scherm wisselen</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Alle monitoren</translation>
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
        <translation>Opties</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>256 kleuren gebruiken</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Optie voor minder dataverkeer (kies deze als het scherm weinig kleuren bevat)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>CopyRect-decodering gebruiken</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Optie voor minder dataverkeer (doorgaans toestaan)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Beeldkwaliteit</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Laag</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Video&apos;s van betere kwaliteit zijn groter. Het uploaden/downloaden ervan kost meer tijd en internetverkeer.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Beste</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Compressieniveau</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Laag</translation>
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
Lage compressie vermindert de CPU-belasting van de client, maar 
verlengt de upload-/downloadtijd en verhoogt het internetverkeer.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
Hoge compressie verhoogt de CPU-belasting van de client, maar
verkort de upload-/downloadtijd en vermindert het internetverkeer.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoog</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Opslaan</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Audio inschakelen</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>De kvr-URL is ongeldig</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>Het apparaat is offline of niet bereikbaar</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>Het apparaat heeft de verbinding geweigerd. Voer de overname opnieuw uit...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>Er is al een andere viewer verbonden met het doelapparaat</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Toegang geweigerd</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>Het doelapparaat heeft een onverwacht antwoord verzonden</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>Niet verbonden met de XMPP-server</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Verbinding maken...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>SKV-sessie starten...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>De verbinding met het apparaat is gesloten</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>Het apparaat heeft de verbinding niet op tijd geopend</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>Het scherm van het apparaat heeft niet geantwoord</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Verbindingsfout met de Skv-server</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fout: %1</translation>
    </message>
</context>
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
    <message>
        <source>Connection error</source>
        <translation>Verbindingsfout</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv-verbindingsfout</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Doelapparaat is bezet</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Verificatie mislukt</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>De agent is niet verbonden met XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Onverwachte foutmelding van de server</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Verbinding maken met apparaat...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Verbonden in peer-to-peermodus</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Verbonden in relaymodus</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Toegang geweigerd</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Apparaatverbinding controleren...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbonden</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Niet verbonden</translation>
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
        <translation>Gordijnmodus is momenteel niet beschikbaar. Probeer het later opnieuw</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Initialiseren</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>De huidige versie van %1 ondersteunt de indeling van de opgegeven TakeOver-koppeling niet.
Werk %1 bij of neem contact op met uw beheerder.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>Gordijnmodus is niet beschikbaar vanwege beveiligingsbeleid</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>Gordijnmodus wordt niet ondersteund door het apparaat</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>Er is een fout opgetreden bij het activeren van de gordijnmodus</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>Er is een nieuwe versie van %1 beschikbaar. Ga in Orvodesk naar de apparatenlijst, selecteer uw&lt;br/&gt; computer en gebruik de knop Takeover om de bijgewerkte versie van %2 te downloaden en te installeren.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Apparaat: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Status: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Verbinding: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Sessieduur: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Geschaald</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Origineel</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Volledig scherm</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Beste aanpassing</translation>
    </message>
</context>
</TS>
