<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MoviePlayerWindow</name>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Flicker</source>
        <translation>Flimmern</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>Mischung</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Umriss</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Movie</source>
        <translation>Film</translation>
    </message>
    <message>
        <source>The movie&apos;s picture as the phone&apos;s display shows it, record by record</source>
        <translation>Das Bild des Films, wie es das Display des Telefons zeigt, Datensatz für Datensatz</translation>
    </message>
    <message>
        <source>Record counter</source>
        <translation>Datensatzzähler</translation>
    </message>
    <message>
        <source>Plays or pauses the movie (Space)</source>
        <translation>Spielt den Film ab oder hält ihn an (Leertaste)</translation>
    </message>
    <message>
        <source>The record before, paused (Left)</source>
        <translation>Der vorige Datensatz, angehalten (Links)</translation>
    </message>
    <message>
        <source>The next record, paused (Right)</source>
        <translation>Der nächste Datensatz, angehalten (Rechts)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>Abspielen oder anhalten (Leertaste)</translation>
    </message>
    <message>
        <source>The record before (Left)</source>
        <translation>Der vorige Datensatz (Links)</translation>
    </message>
    <message>
        <source>The next record (Right)</source>
        <translation>Der nächste Datensatz (Rechts)</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>no records</source>
        <translation>keine Datensätze</translation>
    </message>
    <message>
        <source>record %1 (0 to %2), %3.%4 s</source>
        <extracomment>The record, the last record, and the seconds and milliseconds of its time.</extracomment>
        <translation>Datensatz %1 (0 bis %2), %3,%4 s</translation>
    </message>
</context>
</TS>
