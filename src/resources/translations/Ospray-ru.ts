<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Отправить Ctrl+Alt+Del</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Заблокировать сеанс</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Отправить Ctrl+Esc</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Отправить буфер обмена как нажатия клавиш</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Отправлять специальные клавиши</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Режим шторки</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Блокировать ввод пользователя</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Запись экрана</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Пропустить все</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Пропустить</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Продолжить</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Переключить экран</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Все мониторы</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>Монитор %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>Использовать 256 цветов</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Снижает трафик (выбирайте, если на экране мало цветов)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>Использовать декодирование CopyRect</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Снижает трафик (обычно рекомендуется)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Качество изображения</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Низкое</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Видео более высокого качества занимают больше места. Их отправка и загрузка требуют больше времени и интернет-трафика.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Наилучшее</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Уровень сжатия</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Низкий</translation>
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
Низкое сжатие снижает нагрузку на ЦП клиента, но 
увеличивает время отправки/загрузки и интернет-трафик.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
Высокое сжатие увеличивает нагрузку на ЦП клиента, но
сокращает время отправки/загрузки и интернет-трафик.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Высокий</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Включить звук</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>Недопустимый URL-адрес kvr</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>Устройство не в сети или недоступно</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>Устройство отклонило подключение. Выполните подключение повторно...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>К целевому устройству уже подключен другой просмотрщик</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Доступ запрещен</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>Целевое устройство отправило непредвиденный ответ</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>Нет подключения к серверу XMPP</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Установка подключения...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>Запуск сеанса SKV...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>Подключение к устройству закрыто</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>Устройство не открыло подключение вовремя</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>Экран устройства не ответил</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Ошибка подключения к серверу Skv</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Ошибка: %1</translation>
    </message>
</context>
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
    <message>
        <source>Connection error</source>
        <translation>Ошибка подключения</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Ошибка подключения Skv</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Целевое устройство занято</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Ошибка проверки подлинности</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>Агент не подключен к XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Непредвиденное сообщение об ошибке от сервера</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Подключение к устройству...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Подключено в одноранговом режиме</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Подключено через ретранслятор</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Доступ запрещен</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Проверка подключения к устройству...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Подключение</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключено</translation>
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
        <translation>Ретранслятор</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>Режим шторки сейчас недоступен. Повторите попытку позже</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Инициализация</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>Текущая версия %1 не поддерживает формат предоставленной ссылки TakeOver.
Обновите %1 или обратитесь к администратору.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>Режим шторки недоступен из-за политик безопасности</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>Устройство не поддерживает режим шторки</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>При включении режима шторки произошла ошибка</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>Доступна новая версия %1. В Orvodesk перейдите в список устройств, выберите свой&lt;br/&gt; компьютер и нажмите кнопку Takeover, чтобы скачать и установить обновленную версию %2.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Устройство: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Состояние: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Подключение: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Длительность сеанса: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Масштабирование</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Исходный размер</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Полный экран</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Оптимальный размер</translation>
    </message>
</context>
</TS>
