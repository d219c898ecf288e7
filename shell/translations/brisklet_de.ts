<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Brisklet</name>
    <message>
        <source>New video</source>
        <translation>Neues Video</translation>
    </message>
    <message>
        <source>Chooses the movie&apos;s file and properties and shows the frame window</source>
        <translation>Wählt Datei und Eigenschaften des Films und zeigt das Rahmenfenster</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Records what the frame window shows into the movie</source>
        <translation>Nimmt auf, was das Rahmenfenster zeigt</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stops recording for a while; the movie stays open</source>
        <translation>Hält die Aufnahme an; der Film bleibt offen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Ends the movie and closes its file</source>
        <translation>Beendet den Film und schließt seine Datei</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>The movie&apos;s brightness</source>
        <translation>Die Helligkeit des Films</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>The movie&apos;s contrast</source>
        <translation>Der Kontrast des Films</translation>
    </message>
    <message>
        <source>Compression level</source>
        <translation>Kompression</translation>
    </message>
    <message>
        <source>The higher, the more small changes are left out and the smaller the movie</source>
        <translation>Je höher, desto mehr kleine Änderungen fallen weg und desto kleiner wird der Film</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Opens the help window</source>
        <translation>Öffnet das Hilfefenster</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>The picture as the phone will show it; the part that changed since the last picture is outlined in blue</source>
        <translation>Das Bild, wie das Telefon es zeigen wird; der seit dem letzten Bild geänderte Teil ist blau umrandet</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Brisklet files (*.mvi)</source>
        <translation>Brisklet-Dateien (*.mvi)</translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Convert a video file...</source>
        <translation>Videodatei umwandeln …</translation>
    </message>
    <message>
        <source>Convert a video file</source>
        <translation>Videodatei umwandeln</translation>
    </message>
    <message>
        <source>Movie made</source>
        <translation>Film fertig</translation>
    </message>
    <message>
        <source>Movie not made</source>
        <translation>Film nicht erstellt</translation>
    </message>
    <message>
        <source>The path does not exist:
%1</source>
        <translation>Der Pfad existiert nicht:
%1</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Video files (*.mp4 *.m4v *.mkv *.webm *.mov *.avi *.mpg *.mpeg *.ts *.ogv *.wmv *.flv)</source>
        <translation>Videodateien (*.mp4 *.m4v *.mkv *.webm *.mov *.avi *.mpg *.mpeg *.ts *.ogv *.wmv *.flv)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1: cannot open: %2</source>
        <translation>%1: kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1: cannot open: it is a folder</source>
        <translation>%1: kann nicht geöffnet werden: es ist ein Ordner</translation>
    </message>
</context>
<context>
    <name>THelpForm</name>
    <message>
        <source>Brisklet - Help</source>
        <translation>Brisklet - Hilfe</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>TPropForm</name>
    <message>
        <source>Movie properties</source>
        <translation>Filmeigenschaften</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keines</translation>
    </message>
    <message>
        <source>Ordered</source>
        <translation>Geordnet</translation>
    </message>
    <message>
        <source>Floyd-Steinberg</source>
        <translation>Floyd-Steinberg</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source>Dithering method</source>
        <translation>Rasterung</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
</context>
</TS>
