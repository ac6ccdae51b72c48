<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Enviar Ctrl+Alt+Supr</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Bloquear sesión</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Enviar Ctrl+Esc</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Enviar portapapeles como pulsaciones de teclas</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Enviar teclas especiales</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Modo cortina</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Bloquear entrada del usuario</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Grabar pantalla</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Omitir todo</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Omitir</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Continuar</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Cambiar pantalla</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Todos los monitores</translation>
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
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>Usar 256 colores</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Opción de menor tráfico (elíjala cuando la pantalla tenga pocos colores)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>Usar decodificación CopyRect</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Opción de menor tráfico (normalmente se permite)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Calidad de imagen</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Baja</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Los vídeos de mejor calidad ocupan más. Subirlos o descargarlos requiere más tiempo y más tráfico de Internet.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Óptima</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Nivel de compresión</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Bajo</translation>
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
Una compresión baja reduce la carga de CPU del cliente, pero 
aumenta el tiempo de subida/descarga y el tráfico de Internet.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
Una compresión alta aumenta la carga de CPU del cliente, pero
reduce el tiempo de subida/descarga y el tráfico de Internet.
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
        <translation>Guardar</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Activar audio</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>La URL de kvr no es válida</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>El dispositivo está desconectado o no es accesible</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>El dispositivo rechazó la conexión. Vuelva a realizar la toma de control...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>Otro visor ya está conectado al dispositivo de destino</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Acceso denegado</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>El dispositivo de destino envió una respuesta inesperada</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>No hay conexión con el servidor XMPP</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Estableciendo conexión...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>Iniciando sesión SKV...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>Se cerró la conexión con el dispositivo</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>El dispositivo no abrió la conexión a tiempo</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>La pantalla del dispositivo no respondió</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Error de conexión con el servidor Skv</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Error: %1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Esperando aprobación...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Error de conexión</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Error de conexión Skv</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Dispositivo de destino ocupado</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Error de autenticación</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>El agente no está conectado a XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Mensaje de error inesperado del servidor</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Conectando con el dispositivo...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Conectado en modo punto a punto</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Conectado en modo de retransmisión</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Acceso denegado</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Comprobando la conexión del dispositivo...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Conectando</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Desconectado</translation>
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
        <translation>Retransmisión</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>El modo cortina no está disponible en este momento. Inténtelo de nuevo más tarde</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Inicializando</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>La versión actual de %1 no admite el formato del enlace TakeOver proporcionado.
Actualice %1 o póngase en contacto con su administrador.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>El modo cortina no está disponible debido a las directivas de seguridad</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>El dispositivo no admite el modo cortina</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>Se produjo un error al activar el modo cortina</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>Hay una nueva versión de %1 disponible. En Orvodesk, vaya a la lista de dispositivos, seleccione su&lt;br/&gt; equipo y utilice el botón Takeover para descargar e instalar la versión actualizada de %2.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Dispositivo: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Estado: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Conexión: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Duración de la sesión: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Escalado</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Pantalla completa</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Ajuste óptimo</translation>
    </message>
</context>
</TS>
