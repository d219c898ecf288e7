<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>MoviePlayerWindow</name>
    <message>
        <source>Play</source>
        <translation>Воспроизвести</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <source>Flicker</source>
        <translation>Мерцание</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>Смешение</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Контур</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Масштаб</translation>
    </message>
    <message>
        <source>Movie</source>
        <translation>Фильм</translation>
    </message>
    <message>
        <source>The movie&apos;s picture as the phone&apos;s display shows it, record by record</source>
        <translation>Изображение фильма, как его показывает дисплей телефона, запись за записью</translation>
    </message>
    <message>
        <source>Record counter</source>
        <translation>Счётчик записей</translation>
    </message>
    <message>
        <source>Plays or pauses the movie (Space)</source>
        <translation>Воспроизводит фильм или ставит его на паузу (пробел)</translation>
    </message>
    <message>
        <source>The record before, paused (Left)</source>
        <translation>Предыдущая запись, на паузе (стрелка влево)</translation>
    </message>
    <message>
        <source>The next record, paused (Right)</source>
        <translation>Следующая запись, на паузе (стрелка вправо)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>Воспроизведение или пауза (пробел)</translation>
    </message>
    <message>
        <source>The record before (Left)</source>
        <translation>Предыдущая запись (стрелка влево)</translation>
    </message>
    <message>
        <source>The next record (Right)</source>
        <translation>Следующая запись (стрелка вправо)</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Отображение</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>no records</source>
        <translation>нет записей</translation>
    </message>
    <message>
        <source>record %1 (0 to %2), %3.%4 s</source>
        <extracomment>The record, the last record, and the seconds and milliseconds of its time.</extracomment>
        <translation>запись %1 (от 0 до %2), %3,%4 с</translation>
    </message>
</context>
</TS>
