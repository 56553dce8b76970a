<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AppTexts</name>
    <message>
        <location filename="../src/settings/app_texts.cpp" line="77"/>
        <source>Light</source>
        <translation>Светлая</translation>
    </message>
    <message>
        <location filename="../src/settings/app_texts.cpp" line="79"/>
        <source>Dark</source>
        <translation>Темная</translation>
    </message>
    <message>
        <location filename="../src/settings/app_texts.cpp" line="104"/>
        <source>Single Shot</source>
        <translation>Один выстрел</translation>
    </message>
    <message>
        <location filename="../src/settings/app_texts.cpp" line="106"/>
        <source>Whole Serie</source>
        <translation>Вся серия</translation>
    </message>
    <message>
        <location filename="../src/settings/app_texts.cpp" line="112"/>
        <source>Score</source>
        <translation>Результат</translation>
    </message>
    <message>
        <location filename="../src/settings/app_texts.cpp" line="119"/>
        <source>Series Total</source>
        <comment>sum of the series in focus</comment>
        <translation>Сумма серии</translation>
    </message>
    <message>
        <location filename="../src/settings/app_texts.cpp" line="123"/>
        <source>Series Total</source>
        <comment>sums of all match series</comment>
        <translation>Сумма серий</translation>
    </message>
    <message>
        <location filename="../src/settings/app_texts.cpp" line="130"/>
        <source>Match Total</source>
        <translation>Общая сумма</translation>
    </message>
</context>
<context>
    <name>ShootingTexts</name>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Start match</source>
        <translation>Начать зачёт</translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Practice</source>
        <translation>Тренировка</translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Restart</source>
        <translation>Перезапустить</translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Event</source>
        <translation>Упражнение</translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Shot List</source>
        <translation>Список</translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Lane %1</source>
        <translation>Щит %1</translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Series: </source>
        <translation>Серий: </translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Shots: </source>
        <translation>Выстрелов: </translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Sighting</source>
        <translation>Пристрелка</translation>
    </message>
    <message>
        <location filename="../src/ui/shooting/shooting_texts.cpp"/>
        <source>Series %1</source>
        <translation>Серия %1</translation>
    </message>
</context>
</TS>
