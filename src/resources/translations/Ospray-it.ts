<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Invia Ctrl+Alt+Canc</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Blocca sessione</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Invia Ctrl+Esc</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Invia appunti come sequenza di tasti</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Invia tasti speciali</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Modalità tenda</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Blocca input utente</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Registra schermo</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Ignora tutto</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignora</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Procedi</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Cambia schermo</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Tutti i monitor</translation>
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
        <translation>Opzioni</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>Usa 256 colori</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Opzione per ridurre il traffico (da scegliere quando lo schermo ha pochi colori)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>Usa decodifica CopyRect</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Opzione per ridurre il traffico (in genere da consentire)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Qualità immagine</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Scarsa</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;I video di qualità migliore hanno dimensioni maggiori. Il caricamento e il download richiedono più tempo e più traffico Internet.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Ottima</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Livello di compressione</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Basso</translation>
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
Una compressione bassa riduce il carico della CPU del client, ma 
aumenta i tempi di caricamento/download e il traffico Internet.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
Una compressione alta aumenta il carico della CPU del client, ma
riduce i tempi di caricamento/download e il traffico Internet.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Alto</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Attiva audio</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>L&apos;URL kvr non è valido</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>Il dispositivo è offline o non raggiungibile</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>Il dispositivo ha rifiutato la connessione. Ripetere la presa di controllo...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>Un altro visualizzatore è già connesso al dispositivo di destinazione</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Accesso negato</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>Il dispositivo di destinazione ha inviato una risposta imprevista</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>Non connesso al server XMPP</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Connessione in corso...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>Avvio della sessione SKV...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>La connessione al dispositivo è stata chiusa</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>Il dispositivo non ha aperto la connessione in tempo</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>Lo schermo del dispositivo non ha risposto</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Errore di connessione al server Skv</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Errore: %1</translation>
    </message>
</context>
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
    <message>
        <source>Connection error</source>
        <translation>Errore di connessione</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Errore di connessione Skv</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Dispositivo di destinazione occupato</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Autenticazione non riuscita</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>L&apos;agente non è connesso a XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Messaggio di errore imprevisto dal server</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Connessione al dispositivo in corso...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Connesso in modalità peer-to-peer</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Connesso in modalità relay</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Accesso negato</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Verifica della connessione al dispositivo...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connessione in corso</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connesso</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Disconnesso</translation>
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
        <translation>La modalità tenda non è al momento disponibile. Riprovare più tardi</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Inizializzazione</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>La versione corrente di %1 non supporta il formato del link TakeOver fornito.
Aggiornare %1 o contattare l&apos;amministratore.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>La modalità tenda non è disponibile a causa dei criteri di sicurezza</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>La modalità tenda non è supportata dal dispositivo</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>Si è verificato un errore durante l&apos;attivazione della modalità tenda</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>È disponibile una nuova versione di %1. In Orvodesk, passare a Elenco dispositivi, selezionare il&lt;br/&gt; computer e usare il pulsante Takeover per scaricare e installare la versione aggiornata di %2.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Dispositivo: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Stato: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Connessione: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Durata sessione: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Ridimensionato</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Originale</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Schermo intero</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Adattamento ottimale</translation>
    </message>
</context>
</TS>
