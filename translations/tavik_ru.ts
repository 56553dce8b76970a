<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AppTexts</name>
    <message>
        <source>Light</source>
        <translation>Светлая</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Темная</translation>
    </message>
    <message>
        <source>Single Shot</source>
        <translation>Один выстрел</translation>
    </message>
    <message>
        <source>Whole Serie</source>
        <translation>Вся серия</translation>
    </message>
    <message>
        <source>Score</source>
        <translation>Результат</translation>
    </message>
    <message>
        <source>Series Total</source>
        <comment>sum of the series in focus</comment>
        <translation>Сумма серии</translation>
    </message>
    <message>
        <source>Series Total</source>
        <comment>sums of all match series</comment>
        <translation>Сумма серий</translation>
    </message>
    <message>
        <source>Match Total</source>
        <translation>Общая сумма</translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>Blink the backlight</source>
        <translation>Мигнуть подсветкой</translation>
    </message>
</context>
<context>
    <name>DeviceTexts</name>
    <message>
        <source>Hardware</source>
        <translation>Подключение</translation>
    </message>
    <message>
        <source>Search for a New Target</source>
        <translation>Найти новое устройство</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Инициализация</translation>
    </message>
    <message>
        <source>Lookup</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Не подключено</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Сервер</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Lane</source>
        <translation>Щит</translation>
    </message>
    <message>
        <source>Lane number</source>
        <translation>Номер щита</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Модель</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>Hardware Version</source>
        <translation>Версия устройства</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>Версия прошивки</translation>
    </message>
    <message>
        <source>Undefined Lane</source>
        <translation>Щит не указан</translation>
    </message>
    <message>
        <source>Lane </source>
        <translation>Щит </translation>
    </message>
    <message>
        <source>In use</source>
        <translation>Занят</translation>
    </message>
    <message>
        <source>LX-240</source>
        <translation>LX-240</translation>
    </message>
    <message>
        <source>Available Lanes</source>
        <translation>Доступные щиты</translation>
    </message>
    <message>
        <source>Looking up for available lanes</source>
        <translation>Ищем доступные щиты</translation>
    </message>
    <message>
        <source>Lanes wasn&apos;t found</source>
        <translation>Щиты не найдены</translation>
    </message>
    <message>
        <source>Looking for targets and lane servers on %1</source>
        <translation>Ищем мишени и серверы щитов в сети %1</translation>
    </message>
    <message>
        <source>No network to search on. Connect this computer to the network of the targets.</source>
        <translation>Нет сети для поиска. Подключите компьютер к сети мишеней.</translation>
    </message>
    <message>
        <source>Nothing found yet. Check that the target is switched on, that it is on the same network as this computer, and that a firewall lets UDP port %1 through.</source>
        <translation>Пока ничего не найдено. Проверьте, что мишень включена, что она в одной сети с этим компьютером и что брандмауэр пропускает UDP-порт %1.</translation>
    </message>
</context>
<context>
    <name>GroupSheet</name>
    <message>
        <source>Change the click value</source>
        <translation>Изменить цену щелчка</translation>
    </message>
    <message>
        <source>Set the click value of your sight</source>
        <translation>Задать цену щелчка прицела</translation>
    </message>
    <message>
        <source>Across: millimetres per click</source>
        <translation>По горизонтали: миллиметров за щелчок</translation>
    </message>
    <message>
        <source>Up and down: millimetres per click</source>
        <translation>По вертикали: миллиметров за щелчок</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>HeaderBar</name>
    <message>
        <source>Shot List</source>
        <translation>Список</translation>
    </message>
</context>
<context>
    <name>LiveViewTexts</name>
    <message>
        <source>Live view</source>
        <translation>Трансляция</translation>
    </message>
    <message>
        <source>Lane</source>
        <translation>Щит</translation>
    </message>
    <message>
        <source>Shooter</source>
        <translation>Стрелок</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Мишень</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>Серия</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Зачёт</translation>
    </message>
    <message>
        <source>Sighting</source>
        <translation>Пристрелка</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Сумма</translation>
    </message>
    <message>
        <source>Shot</source>
        <translation>Выстрел</translation>
    </message>
    <message>
        <source>No shots yet</source>
        <translation>Выстрелов пока нет</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>Переподключение…</translation>
    </message>
    <message>
        <source>No target chosen</source>
        <translation>Мишень не выбрана</translation>
    </message>
    <message>
        <source>This address is no longer valid: open the address the program shows now.</source>
        <translation>Этот адрес больше не действует: откройте адрес, который программа показывает сейчас.</translation>
    </message>
</context>
<context>
    <name>LogExport</name>
    <message>
        <source>Saving to File...</source>
        <translation>Сохранение в файл...</translation>
    </message>
    <message>
        <source>File Saved As: </source>
        <translation>Файл сохранен по адресу: </translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Показать</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
</context>
<context>
    <name>ProgressTexts</name>
    <message>
        <source>Progress</source>
        <translation>Динамика</translation>
    </message>
    <message>
        <source>No match shots recorded on this face yet</source>
        <translation>На этой мишени ещё нет зачётных выстрелов</translation>
    </message>
    <message numerus="yes">
        <source>%n session without match shots not shown</source>
        <translation>
            <numerusform>%n сессия без зачётных выстрелов не показана</numerusform>
            <numerusform>%n сессии без зачётных выстрелов не показаны</numerusform>
            <numerusform>%n сессий без зачётных выстрелов не показаны</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sessions without match shots not shown</source>
        <translation>
            <numerusform>%n сессия без зачётных выстрелов не показана</numerusform>
            <numerusform>%n сессии без зачётных выстрелов не показаны</numerusform>
            <numerusform>%n сессий без зачётных выстрелов не показаны</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 · average %2</source>
        <translation>%1 · в среднем %2</translation>
    </message>
    <message>
        <source>Match shots: %1 · inner tens: %2</source>
        <translation>Зачётных: %1 · внутренних десяток: %2</translation>
    </message>
    <message>
        <source>Average of the match shots</source>
        <translation>Средняя оценка зачётных выстрелов</translation>
    </message>
    <message>
        <source>Match shots by ring (0: miss)</source>
        <translation>Зачётные выстрелы по кольцам (0 — промах)</translation>
    </message>
</context>
<context>
    <name>RecordedSessionSheet</name>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Динамика</translation>
    </message>
    <message>
        <source>Delete?</source>
        <translation>Удалить?</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Save as PDF</source>
        <translation>Сохранить в PDF</translation>
    </message>
    <message>
        <source>Save as CSV</source>
        <translation>Сохранить в CSV</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>Файлы PDF (*.pdf)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Файлы CSV (*.csv)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
</context>
<context>
    <name>RecordedSessionTexts</name>
    <message>
        <source>Series: %1</source>
        <translation>Серий: %1</translation>
    </message>
    <message>
        <source>Shots: %1</source>
        <translation>Выстрелов: %1</translation>
    </message>
    <message>
        <source>No sessions recorded yet</source>
        <translation>Записанных сессий пока нет</translation>
    </message>
    <message>
        <source>Sessions are not recorded</source>
        <translation>Сессии не записываются</translation>
    </message>
    <message>
        <source>Edited</source>
        <translation>Изменено</translation>
    </message>
    <message>
        <source>The face of this session is no longer known</source>
        <translation>Мишень этой сессии больше не известна</translation>
    </message>
    <message>
        <source>The session could not be read</source>
        <translation>Не удалось прочитать сессию</translation>
    </message>
    <message>
        <source>Cannot be read: %1</source>
        <translation>Не читается: %1</translation>
    </message>
    <message>
        <source>Too large to be a recorded session</source>
        <translation>Слишком большой для записанной сессии</translation>
    </message>
    <message>
        <source>Not a file</source>
        <translation>Не файл</translation>
    </message>
    <message>
        <source>Holds no recorded session</source>
        <translation>Записанной сессии в нём нет</translation>
    </message>
    <message>
        <source>Recorded Sessions</source>
        <translation>Записанные сессии</translation>
    </message>
    <message>
        <source>Reading the recorded sessions…</source>
        <translation>Чтение записанных сессий…</translation>
    </message>
    <message>
        <source>Opening the session…</source>
        <translation>Открытие сессии…</translation>
    </message>
    <message>
        <source>Deleting…</source>
        <translation>Удаление…</translation>
    </message>
    <message>
        <source>Exporting…</source>
        <translation>Экспорт…</translation>
    </message>
    <message>
        <source>Unreadable</source>
        <translation>Не читается</translation>
    </message>
    <message>
        <source>Ended early</source>
        <translation>Прервана</translation>
    </message>
    <message>
        <source>The file could not be deleted: %1</source>
        <translation>Не удалось удалить файл: %1</translation>
    </message>
</context>
<context>
    <name>ResultTexts</name>
    <message>
        <source>Shooting result</source>
        <translation>Результат стрельбы</translation>
    </message>
    <message>
        <source>Shooter</source>
        <translation>Стрелок</translation>
    </message>
    <message>
        <source>Target face</source>
        <translation>Мишень</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Sighting</source>
        <translation>Пристрелка</translation>
    </message>
    <message>
        <source>Series %1</source>
        <translation>Серия %1</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>№</translation>
    </message>
    <message>
        <source>Score</source>
        <translation>Результат</translation>
    </message>
    <message>
        <source>X, mm</source>
        <translation>X, мм</translation>
    </message>
    <message>
        <source>Y, mm</source>
        <translation>Y, мм</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Сумма</translation>
    </message>
    <message>
        <source>Inner tens</source>
        <translation>Внутренние десятки</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Зачёт</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>Серий</translation>
    </message>
    <message>
        <source>Shots</source>
        <translation>Выстрелов</translation>
    </message>
    <message>
        <source>Decimal total</source>
        <translation>Сумма с десятыми</translation>
    </message>
    <message>
        <source>Integer total</source>
        <translation>Сумма целых</translation>
    </message>
    <message>
        <source>The match was not started: sighting shots only.</source>
        <translation>Зачёт не начат: только пристрелочные выстрелы.</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Кучность</translation>
    </message>
    <message>
        <source>Hits</source>
        <translation>Попаданий</translation>
    </message>
    <message>
        <source>Mean point of impact</source>
        <translation>Средняя точка попадания</translation>
    </message>
    <message>
        <source>Mean radius</source>
        <translation>Средний радиус</translation>
    </message>
    <message>
        <source>Extreme spread</source>
        <translation>Наибольший разброс</translation>
    </message>
    <message>
        <source>Sight correction</source>
        <translation>Поправка прицела</translation>
    </message>
    <message>
        <source>The group, enlarged</source>
        <translation>Группа крупно</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Динамика</translation>
    </message>
    <message>
        <source>Average of the match shots in each recorded session of this face</source>
        <translation>Средняя оценка зачётных выстрелов каждой записанной сессии на этой мишени</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>Среднее</translation>
    </message>
    <message>
        <source>%1 mm</source>
        <translation>%1 мм</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Длительность</translation>
    </message>
    <message>
        <source>Between shots</source>
        <translation>Между выстрелами</translation>
    </message>
    <message>
        <source>average %1, longest %2</source>
        <translation>в среднем %1, наибольшее %2</translation>
    </message>
    <message>
        <source>Average between shots</source>
        <translation>Средний интервал</translation>
    </message>
    <message>
        <source>Longest between shots</source>
        <translation>Наибольший интервал</translation>
    </message>
    <message>
        <source>Match time</source>
        <translation>Время матча</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 с</translation>
    </message>
    <message>
        <source>centre</source>
        <translation>центр</translation>
    </message>
    <message>
        <source>up</source>
        <translation>вверх</translation>
    </message>
    <message>
        <source>up right</source>
        <translation>вверх вправо</translation>
    </message>
    <message>
        <source>right</source>
        <translation>вправо</translation>
    </message>
    <message>
        <source>down right</source>
        <translation>вниз вправо</translation>
    </message>
    <message>
        <source>down</source>
        <translation>вниз</translation>
    </message>
    <message>
        <source>down left</source>
        <translation>вниз влево</translation>
    </message>
    <message>
        <source>left</source>
        <translation>влево</translation>
    </message>
    <message>
        <source>up left</source>
        <translation>вверх влево</translation>
    </message>
    <message>
        <source>This record was changed after it was written.</source>
        <translation>Эта запись была изменена после сохранения.</translation>
    </message>
    <message>
        <source>The program stopped before this session ended.</source>
        <translation>Программа остановилась до окончания этой сессии.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Страница %1 из %2</translation>
    </message>
    <message>
        <source>Tavik Et %1</source>
        <translation>Tavik Et %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>the sheet could not be drawn</source>
        <translation>лист не удалось нарисовать</translation>
    </message>
</context>
<context>
    <name>SettingsSheet</name>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>Интерфейс</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Тема</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Темная</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Светлая</translation>
    </message>
    <message>
        <source>Shot Display</source>
        <translation>Отображение пробоин</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Отображение</translation>
    </message>
    <message>
        <source>Live View</source>
        <translation>Трансляция</translation>
    </message>
    <message>
        <source>Show this lane in browsers</source>
        <translation>Показывать щит в браузерах</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Open this address in a browser on the range network, or scan the code:</source>
        <translation>Откройте этот адрес в браузере в сети тира или отсканируйте код:</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Версия</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Результаты</translation>
    </message>
    <message>
        <source>Recorded Sessions</source>
        <translation>Записанные сессии</translation>
    </message>
</context>
<context>
    <name>ShootingTexts</name>
    <message>
        <source>Start match</source>
        <translation>Начать зачёт</translation>
    </message>
    <message>
        <source>Practice</source>
        <translation>Тренировка</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Перезапустить</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Упражнение</translation>
    </message>
    <message>
        <source>Shot List</source>
        <translation>Список</translation>
    </message>
    <message>
        <source>Lane %1</source>
        <translation>Щит %1</translation>
    </message>
    <message>
        <source>Series: </source>
        <translation>Серий: </translation>
    </message>
    <message>
        <source>Shots: </source>
        <translation>Выстрелов: </translation>
    </message>
    <message>
        <source>Sighting</source>
        <translation>Пристрелка</translation>
    </message>
    <message>
        <source>Series %1</source>
        <translation>Серия %1</translation>
    </message>
</context>
<context>
    <name>ShotListPanel</name>
    <message>
        <source>Hide the shot list</source>
        <translation>Скрыть список</translation>
    </message>
</context>
<context>
    <name>SideBar</name>
    <message>
        <source>Tavik Et</source>
        <translation>Tavik Et</translation>
    </message>
    <message>
        <source>Shooting</source>
        <translation>Стрельба</translation>
    </message>
    <message>
        <source>Target: ready</source>
        <translation>Мишень: готова</translation>
    </message>
    <message>
        <source>Target: not ready</source>
        <translation>Мишень: не готова</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Target: %1</source>
        <translation>Мишень: %1</translation>
    </message>
</context>
<context>
    <name>SightCorrection</name>
    <message>
        <source>left</source>
        <translation>влево</translation>
    </message>
    <message>
        <source>right</source>
        <translation>вправо</translation>
    </message>
    <message>
        <source>up</source>
        <translation>вверх</translation>
    </message>
    <message>
        <source>down</source>
        <translation>вниз</translation>
    </message>
    <message numerus="yes">
        <source>%n click %1</source>
        <translation>
            <numerusform>%n щелчок %1</numerusform>
            <numerusform>%n щелчка %1</numerusform>
            <numerusform>%n щелчков %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n clicks %1</source>
        <translation>
            <numerusform>%n щелчок %1</numerusform>
            <numerusform>%n щелчка %1</numerusform>
            <numerusform>%n щелчков %1</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 mm %2</source>
        <translation>%1 мм %2</translation>
    </message>
    <message>
        <source>Type how far one click moves the hits, in millimetres, e.g. 0.25</source>
        <translation>Введите, на сколько миллиметров смещает попадания один щелчок, например 0,25</translation>
    </message>
    <message>
        <source>No correction: the group is centred</source>
        <translation>Поправка не нужна: группа в центре</translation>
    </message>
    <message>
        <source>Move the group %1</source>
        <translation>Сместите группу %1</translation>
    </message>
    <message>
        <source>(uncertain: fewer than 3 hits)</source>
        <translation>(неточно: меньше 3 попаданий)</translation>
    </message>
</context>
<context>
    <name>SmallTargetButton</name>
    <message>
        <source>Group figures</source>
        <translation>Показатели группы</translation>
    </message>
</context>
<context>
    <name>StartupFailure</name>
    <message>
        <source>Tavik Et could not start</source>
        <translation>Не удалось запустить Tavik Et</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>tavik::AppModel</name>
    <message>
        <source>Continued the session interrupted at %1 (1 shot)</source>
        <translation>Продолжена сессия, прерванная в %1 (1 выстрел)</translation>
    </message>
    <message numerus="yes">
        <source>Continued the session interrupted at %1 (%n shots)</source>
        <translation>
            <numerusform>Продолжена сессия, прерванная в %1 (%n выстрел)</numerusform>
            <numerusform>Продолжена сессия, прерванная в %1 (%n выстрела)</numerusform>
            <numerusform>Продолжена сессия, прерванная в %1 (%n выстрелов)</numerusform>
        </translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>Не сохраняется</translation>
    </message>
    <message>
        <source>Results are not being saved: %1</source>
        <translation>Результаты не сохраняются: %1</translation>
    </message>
</context>
<context>
    <name>tavik::LiveViewServer</name>
    <message>
        <source>Port %1 is in use by another program.</source>
        <translation>Порт %1 занят другой программой.</translation>
    </message>
    <message>
        <source>Port %1 needs administrator rights: choose a port above 1023.</source>
        <translation>Порт %1 требует прав администратора: выберите порт больше 1023.</translation>
    </message>
    <message>
        <source>The live view cannot listen on port %1: %2</source>
        <translation>Трансляция не может открыть порт %1: %2</translation>
    </message>
</context>
<context>
    <name>tavik::SettingsScreenModel</name>
    <message>
        <source>The live view could not start: %1</source>
        <translation>Трансляцию не удалось запустить: %1</translation>
    </message>
    <message>
        <source>A port is a whole number from 1 to 65535.</source>
        <translation>Порт — целое число от 1 до 65535.</translation>
    </message>
</context>
</TS>
