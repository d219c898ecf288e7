<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Brisklet</name>
    <message>
        <source>New video</source>
        <translation>Новое видео</translation>
    </message>
    <message>
        <source>Chooses the movie&apos;s file and properties and shows the frame window</source>
        <translation>Выбирает файл и свойства фильма и показывает рамку</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>Records what the frame window shows into the movie</source>
        <translation>Записывает в фильм то, что видно в рамке</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Stops recording for a while; the movie stays open</source>
        <translation>Приостанавливает запись; фильм остаётся открытым</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>Ends the movie and closes its file</source>
        <translation>Завершает фильм и закрывает его файл</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Яркость</translation>
    </message>
    <message>
        <source>The movie&apos;s brightness</source>
        <translation>Яркость фильма</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Контрастность</translation>
    </message>
    <message>
        <source>The movie&apos;s contrast</source>
        <translation>Контрастность фильма</translation>
    </message>
    <message>
        <source>Compression level</source>
        <translation>Уровень сжатия</translation>
    </message>
    <message>
        <source>The higher, the more small changes are left out and the smaller the movie</source>
        <translation>Чем выше, тем больше мелких изменений пропускается и тем меньше фильм</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Opens the help window</source>
        <translation>Открывает окно справки</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Предпросмотр</translation>
    </message>
    <message>
        <source>The picture as the phone will show it; the part that changed since the last picture is outlined in blue</source>
        <translation>Изображение, каким его покажет телефон; изменившаяся с прошлого кадра часть обведена синей рамкой</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Brisklet files (*.mvi)</source>
        <translation>Файлы Brisklet (*.mvi)</translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>Convert a video file...</source>
        <translation>Конвертировать видеофайл…</translation>
    </message>
    <message>
        <source>Convert a video file</source>
        <translation>Конвертировать видеофайл</translation>
    </message>
    <message>
        <source>Movie made</source>
        <translation>Фильм готов</translation>
    </message>
    <message>
        <source>Movie not made</source>
        <translation>Фильм не создан</translation>
    </message>
    <message>
        <source>The path does not exist:
%1</source>
        <translation>Путь не существует:
%1</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Video files (*.mp4 *.m4v *.mkv *.webm *.mov *.avi *.mpg *.mpeg *.ts *.ogv *.wmv *.flv)</source>
        <translation>Видеофайлы (*.mp4 *.m4v *.mkv *.webm *.mov *.avi *.mpg *.mpeg *.ts *.ogv *.wmv *.flv)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Все файлы (*)</translation>
    </message>
    <message>
        <source>%1: cannot open: %2</source>
        <translation>%1: не удаётся открыть: %2</translation>
    </message>
    <message>
        <source>%1: cannot open: it is a folder</source>
        <translation>%1: не удаётся открыть: это папка</translation>
    </message>
</context>
<context>
    <name>THelpForm</name>
    <message>
        <source>Brisklet - Help</source>
        <translation>Brisklet - Справка</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
</context>
<context>
    <name>TPropForm</name>
    <message>
        <source>Movie properties</source>
        <translation>Свойства фильма</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Ширина</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Ordered</source>
        <translation>Упорядоченный</translation>
    </message>
    <message>
        <source>Floyd-Steinberg</source>
        <translation>Floyd-Steinberg</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Высота</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Частота</translation>
    </message>
    <message>
        <source>Dithering method</source>
        <translation>Дизеринг</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Масштаб</translation>
    </message>
</context>
</TS>
