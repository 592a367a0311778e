<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>FileDialogs</name>
    <message>
        <source>The file dialog cannot show the folder
%1
It opens in your home folder instead.</source>
        <translation>Der Dateidialog kann den Ordner
%1
nicht zeigen. Er öffnet sich stattdessen in Ihrem persönlichen Ordner.</translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>all sound-files</source>
        <translation>alle Sound-Dateien</translation>
    </message>
    <message>
        <source>Scan...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Please choose destination</source>
        <translation>Bitte das Ziel wählen</translation>
    </message>
    <message>
        <source>chosen files</source>
        <translation>gewählte Dateien</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Open Database</source>
        <translation>Datenbank öffnen</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>The file dialog cannot show this path:
%1</source>
        <translation>Der Dateidialog kann diesen Pfad nicht zeigen:
%1</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete %1 files from the disk permanently?

%2</source>
        <translation>%1 Dateien endgültig von der Festplatte löschen?

%2</translation>
    </message>
    <message>
        <source>Delete 1 file from the disk permanently?

%1</source>
        <translation>1 Datei endgültig von der Festplatte löschen?

%1</translation>
    </message>
    <message>
        <source>Delete %1 files from the disk?

%2</source>
        <translation>%1 Dateien von der Festplatte löschen?

%2</translation>
    </message>
    <message>
        <source>Delete 1 file from the disk?

%1</source>
        <translation>1 Datei von der Festplatte löschen?

%1</translation>
    </message>
    <message>
        <source>Folders not entered (deeper than the system&apos;s path limit): %1</source>
        <translation>Nicht betretene Ordner (tiefer als die Pfadgrenze des Systems): %1</translation>
    </message>
    <message>
        <source>Folders that could not be read (permission denied): %1</source>
        <translation>Ordner, die nicht gelesen werden konnten (keine Berechtigung): %1</translation>
    </message>
    <message>
        <source>The scan was interrupted.</source>
        <translation>Der Scan wurde unterbrochen.</translation>
    </message>
    <message>
        <source>This is not a Kalvendo database:
%1</source>
        <translation>Dies ist keine Kalvendo-Datenbank:
%1</translation>
    </message>
    <message>
        <source>The database could not be opened:
%1</source>
        <translation>Die Datenbank konnte nicht geöffnet werden:
%1</translation>
    </message>
    <message>
        <source>Database loaded</source>
        <translation>Datenbank geladen</translation>
    </message>
    <message>
        <source>Loading database...</source>
        <translation>Datenbank wird geladen...</translation>
    </message>
    <message>
        <source>Freeing memory</source>
        <translation>Speicher wird freigegeben</translation>
    </message>
    <message>
        <source>Some sound-files could not be found.
The invalid references have been deleted from the database.</source>
        <translation>Einige Sound-Dateien wurden nicht gefunden.
Die ungültigen Verweise wurden aus der Datenbank gelöscht.</translation>
    </message>
    <message>
        <source>The database could not be saved:
%1</source>
        <translation>Die Datenbank konnte nicht gespeichert werden:
%1</translation>
    </message>
    <message>
        <source>Sample-Database</source>
        <translation>Sample-Datenbank</translation>
    </message>
    <message>
        <source>Scanning %1</source>
        <translation>Durchsuche %1</translation>
    </message>
    <message>
        <source>HD-Scan completed</source>
        <translation>Festplatten-Scan abgeschlossen</translation>
    </message>
    <message>
        <source>CD-Scan completed</source>
        <translation>CD-Scan abgeschlossen</translation>
    </message>
    <message>
        <source>The scan stopped early: there was not enough memory.</source>
        <translation>Der Scan wurde vorzeitig beendet: Der Speicher reichte nicht aus.</translation>
    </message>
    <message>
        <source>No file(s) selected</source>
        <translation>Keine Datei(en) ausgewählt</translation>
    </message>
    <message>
        <source>No files found</source>
        <translation>Keine Dateien gefunden</translation>
    </message>
    <message>
        <source>File not found : 
%1</source>
        <translation>Datei nicht gefunden:
%1</translation>
    </message>
    <message>
        <source>Playing %1</source>
        <translation>Spiele %1</translation>
    </message>
    <message>
        <source>Cannot play %1</source>
        <translation>Kann %1 nicht abspielen</translation>
    </message>
    <message>
        <source>Kann Source-File nicht öffnen</source>
        <translation>Kann die Quelldatei nicht öffnen</translation>
    </message>
    <message>
        <source>Kann Source-File nicht öffnen: %1</source>
        <translation>Kann die Quelldatei %1 nicht öffnen</translation>
    </message>
    <message>
        <source>Source and destination are the same file</source>
        <translation>Quelle und Ziel sind dieselbe Datei</translation>
    </message>
    <message>
        <source>Unable to open destination-file</source>
        <translation>Kann die Zieldatei nicht öffnen</translation>
    </message>
    <message>
        <source>Unable to write destination-file</source>
        <translation>Kann die Zieldatei nicht schreiben</translation>
    </message>
    <message>
        <source>This file cannot be deleted.</source>
        <translation>Diese Datei kann nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>The database was changed by another program since it was opened.</source>
        <translation>Die Datenbank wurde seit dem Öffnen von einem anderen Programm geändert.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>sound-files</source>
        <translation>Sound-Dateien</translation>
    </message>
    <message>
        <source>Database loaded; 1 entry was kept because their medium is offline</source>
        <translation>Datenbank geladen; 1 Eintrag wurde behalten, weil sein Medium offline ist</translation>
    </message>
    <message>
        <source>Database loaded; %1 entries were kept because their medium is offline</source>
        <translation>Datenbank geladen; %1 Einträge wurden behalten, weil ihr Medium offline ist</translation>
    </message>
    <message>
        <source>Some sound-files could not be found.
The invalid references have been deleted from the database.
1 entry was kept because their medium is offline.</source>
        <translation>Einige Sound-Dateien wurden nicht gefunden.
Die ungültigen Verweise wurden aus der Datenbank gelöscht.
1 Eintrag wurde behalten, weil sein Medium offline ist.</translation>
    </message>
    <message>
        <source>Some sound-files could not be found.
The invalid references have been deleted from the database.
%1 entries were kept because their medium is offline.</source>
        <translation>Einige Sound-Dateien wurden nicht gefunden.
Die ungültigen Verweise wurden aus der Datenbank gelöscht.
%1 Einträge wurden behalten, weil ihr Medium offline ist.</translation>
    </message>
    <message>
        <source>offline: %1 (medium %2)</source>
        <translation>offline: %1 (Medium %2)</translation>
    </message>
    <message>
        <source>missing: %1</source>
        <translation>fehlt: %1</translation>
    </message>
    <message>
        <source>%1 entries relinked</source>
        <translation>%1 Einträge neu verknüpft</translation>
    </message>
    <message>
        <source>%1 duplicates selected</source>
        <translation>%1 Duplikate ausgewählt</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be saved to %1: another program is using it.</source>
        <translation>Die Klangdaten konnten nicht in %1 gespeichert werden: Ein anderes Programm benutzt die Datei.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be saved to %1: it is damaged.</source>
        <translation>Die Klangdaten konnten nicht in %1 gespeichert werden: Die Datei ist beschädigt.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be saved to %1: it belongs to another program or version.</source>
        <translation>Die Klangdaten konnten nicht in %1 gespeichert werden: Die Datei gehört zu einem anderen Programm oder einer anderen Version.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be read from %1: another program is using it.</source>
        <translation>Die Klangdaten konnten nicht aus %1 gelesen werden: Ein anderes Programm benutzt die Datei.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be read from %1: it is damaged.</source>
        <translation>Die Klangdaten konnten nicht aus %1 gelesen werden: Die Datei ist beschädigt.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be read from %1: it belongs to another program or version.</source>
        <translation>Die Klangdaten konnten nicht aus %1 gelesen werden: Die Datei gehört zu einem anderen Programm oder einer anderen Version.</translation>
    </message>
    <message>
        <source>Bad filter term &quot;%1&quot;: %2</source>
        <translation>Ungültiger Filterausdruck „%1“: %2</translation>
    </message>
    <message>
        <source>%1 of %2 entries</source>
        <translation>%1 von %2 Einträgen</translation>
    </message>
    <message>
        <source>there is no field %1: (the fields are %2)</source>
        <translation>es gibt kein Feld %1: (die Felder sind %2)</translation>
    </message>
    <message>
        <source>%1: needs %2, or &lt;N, &lt;=N, &gt;N, &gt;=N or a range A-B</source>
        <translation>%1: braucht %2, oder &lt;N, &lt;=N, &gt;N, &gt;=N oder einen Bereich A-B</translation>
    </message>
    <message>
        <source>the range runs backwards: %1 is above %2; write the smaller end first</source>
        <translation>der Bereich läuft rückwärts: %1 liegt über %2; schreiben Sie das kleinere Ende zuerst</translation>
    </message>
    <message>
        <source>a frequency in Hz such as 44100 or 44.1k</source>
        <translation>eine Frequenz in Hz wie 44100 oder 44.1k</translation>
    </message>
    <message>
        <source>a number of bits such as 16 or 24</source>
        <translation>eine Anzahl Bits wie 16 oder 24</translation>
    </message>
    <message>
        <source>mono, stereo or a number of channels</source>
        <translation>mono, stereo oder eine Anzahl Kanäle</translation>
    </message>
    <message>
        <source>a time in seconds such as 1 or 10.5</source>
        <translation>eine Zeit in Sekunden wie 1 oder 10.5</translation>
    </message>
    <message>
        <source>a size in bytes such as 5000, 64k or 1.5m</source>
        <translation>eine Größe in Bytes wie 5000, 64k oder 1.5m</translation>
    </message>
    <message>
        <source>Scan cancelled: %1 files added</source>
        <translation>Durchsuchen abgebrochen: %1 Dateien hinzugefügt</translation>
    </message>
    <message>
        <source>A scan is running: wait until it has ended, or cancel it.</source>
        <translation>Es wird gerade durchsucht: warten Sie, bis es fertig ist, oder brechen Sie es ab.</translation>
    </message>
    <message>
        <source>%1: needs %2</source>
        <translation>%1: braucht %2</translation>
    </message>
    <message>
        <source>a loudness in LUFS such as -23 or -14.5</source>
        <translation>eine Lautheit in LUFS wie -23 oder -14.5</translation>
    </message>
    <message>
        <source>a level in dBFS such as -1 or -0.5</source>
        <translation>einen Pegel in dBFS wie -1 oder -0.5</translation>
    </message>
    <message>
        <source>a tempo in beats per minute such as 120</source>
        <translation>ein Tempo in Schlägen pro Minute wie 120</translation>
    </message>
    <message>
        <source>a note such as C, C#, Db or A3, or a MIDI note number</source>
        <translation>eine Note wie C, C#, Db oder A3 oder eine MIDI-Notennummer</translation>
    </message>
    <message>
        <source>yes or no</source>
        <translation>yes oder no</translation>
    </message>
    <message>
        <source>%1 found</source>
        <translation>%1 gefunden</translation>
    </message>
</context>
<context>
    <name>Pictures</name>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Scan HD</source>
        <translation>HD-Scan</translation>
    </message>
    <message>
        <source>Scan CD</source>
        <translation>CD-Scan</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>kalvendo::AboutDialog</name>
    <message>
        <source>About Kalvendo</source>
        <translation>Über Kalvendo</translation>
    </message>
    <message>
        <source>Kalvendo, Version %1</source>
        <translation>Kalvendo, Version %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>kalvendo::AnalysisRunner</name>
    <message>
        <source>Analysis progress</source>
        <translation>Fortschritt der Analyse</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel analysis</source>
        <translation>Analyse abbrechen</translation>
    </message>
    <message>
        <source>Analysing %1 of %2</source>
        <translation>Analysiere %1 von %2</translation>
    </message>
</context>
<context>
    <name>kalvendo::CdTitleDialog</name>
    <message>
        <source>CD-Titel</source>
        <translation>CD-Titel</translation>
    </message>
    <message>
        <source>Titel of the CD:</source>
        <translation>Titel der CD:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>GO &gt;</source>
        <translation>LOS &gt;</translation>
    </message>
</context>
<context>
    <name>kalvendo::DescriptionDialog</name>
    <message>
        <source>Change description</source>
        <translation>Beschreibung ändern</translation>
    </message>
    <message>
        <source>New description:</source>
        <translation>Neue Beschreibung:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>kalvendo::ExtensionErrorDialog</name>
    <message>
        <source>Fehler</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Please choose a file with .kvd extension</source>
        <translation>Bitte eine Datei mit der Endung .kvd wählen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>kalvendo::FilterEdit</name>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Filter: words, -word, name: rate:44.1k bits:24 ch:mono len:&lt;1</source>
        <translation>Filter: Wörter, -Wort, name: rate:44.1k bits:24 ch:mono len:&lt;1</translation>
    </message>
    <message>
        <source>Shows only the rows that match (Ctrl+F). Words look in Name, Path, Description and Medium; -word leaves rows out; name: path: desc: medium: rate: bits: ch: len: size: look at one column, with &lt;, &lt;=, &gt;, &gt;= or a range A-B for numbers.</source>
        <translation>Zeigt nur die passenden Zeilen (Strg+F). Wörter suchen in Name, Pfad, Beschreibung und Medium; -Wort lässt Zeilen weg; name: path: desc: medium: rate: bits: ch: len: size: sehen in eine Spalte, mit &lt;, &lt;=, &gt;, &gt;= oder einem Bereich A-B für Zahlen.</translation>
    </message>
</context>
<context>
    <name>kalvendo::FindBar</name>
    <message>
        <source>Find:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <source>Find in Name, Path and Description</source>
        <translation>In Name, Pfad und Beschreibung suchen</translation>
    </message>
    <message>
        <source>Name, Path, Description</source>
        <translation>Name, Pfad, Beschreibung</translation>
    </message>
    <message>
        <source>Previous row found (Shift+F3)</source>
        <translation>Vorige gefundene Zeile (Umschalt+F3)</translation>
    </message>
    <message>
        <source>Next row found (F3)</source>
        <translation>Nächste gefundene Zeile (F3)</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Suchleiste schließen (Esc)</translation>
    </message>
</context>
<context>
    <name>kalvendo::HelpViewer</name>
    <message>
        <source>Kalvendo Help</source>
        <translation>Kalvendo-Hilfe</translation>
    </message>
</context>
<context>
    <name>kalvendo::InsertCdDialog</name>
    <message>
        <source>CD</source>
        <translation>CD</translation>
    </message>
    <message>
        <source>Please insert the CD</source>
        <translation>Bitte legen Sie die CD</translation>
    </message>
    <message>
        <source>into your CD-ROM drive.</source>
        <translation>in Ihr CD-ROM-Laufwerk ein.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>kalvendo::MainDialog</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Bit</source>
        <translation>Bit</translation>
    </message>
    <message>
        <source>Mono/Stereo</source>
        <translation>Mono/Stereo</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Play all</source>
        <translation>Alle abspielen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>Scan HD</source>
        <translation>Festplatte scannen</translation>
    </message>
    <message>
        <source>Scan CD</source>
        <translation>CD scannen</translation>
    </message>
    <message>
        <source>Entry counter</source>
        <translation>Eintragszähler</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>New Database</source>
        <translation>Neue Datenbank</translation>
    </message>
    <message>
        <source>Open Database</source>
        <translation>Datenbank öffnen</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Speichern...</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Copy file</source>
        <translation>Datei kopieren</translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation>Datei löschen</translation>
    </message>
    <message>
        <source>Delete reference</source>
        <translation>Verweis löschen</translation>
    </message>
    <message>
        <source>Change description</source>
        <translation>Beschreibung ändern</translation>
    </message>
    <message>
        <source>Select all but the first of each group</source>
        <translation>Alle außer dem ersten jeder Gruppe auswählen</translation>
    </message>
    <message>
        <source>Relink folder...</source>
        <translation>Ordner neu verknüpfen...</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Optionen...</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Medien</translation>
    </message>
    <message>
        <source>About Kalvendo...</source>
        <translation>Über Kalvendo...</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Inf&amp;o über Kalvendo...</source>
        <translation>Inf&amp;o über Kalvendo...</translation>
    </message>
    <message>
        <source>&amp;Database</source>
        <translation>&amp;Datenbank</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Wiedergabe</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Lautheit</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Spitzenpegel</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Tonart</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Schleife</translation>
    </message>
    <message>
        <source>Embedded description</source>
        <translation>Eingebettete Beschreibung</translation>
    </message>
    <message>
        <source>Find duplicates</source>
        <translation>Duplikate finden</translation>
    </message>
</context>
<context>
    <name>kalvendo::MediaListDialog</name>
    <message>
        <source>present</source>
        <translation>vorhanden</translation>
    </message>
    <message>
        <source>offline</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>%1 of %2 offline</source>
        <translation>%1 von %2 offline</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Medien</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Present</source>
        <translation>Vorhanden</translation>
    </message>
    <message>
        <source>&amp;Show only this medium</source>
        <translation>&amp;Nur dieses Medium zeigen</translation>
    </message>
    <message>
        <source>Show &amp;every medium</source>
        <translation>&amp;Jedes Medium zeigen</translation>
    </message>
    <message>
        <source>This medium&apos;s name cannot be written in the filter field.</source>
        <translation>Der Name dieses Mediums lässt sich nicht ins Filterfeld schreiben.</translation>
    </message>
</context>
<context>
    <name>kalvendo::OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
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
        <source>Scan subdirectories</source>
        <translation>Unterordner durchsuchen</translation>
    </message>
    <message>
        <source>Also FLAC, Ogg and MP3 files</source>
        <translation>Auch FLAC-, Ogg- und MP3-Dateien</translation>
    </message>
    <message>
        <source>Scan...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Size in...</source>
        <translation>Größe in...</translation>
    </message>
    <message>
        <source>Byte</source>
        <translation>Byte</translation>
    </message>
    <message>
        <source>KiloByte</source>
        <translation>Kilobyte</translation>
    </message>
    <message>
        <source>Automatically delete invalid
references</source>
        <translation>Ungültige Verweise
automatisch löschen</translation>
    </message>
    <message>
        <source>Automatically delete invalid references</source>
        <translation>Ungültige Verweise automatisch löschen</translation>
    </message>
</context>
<context>
    <name>kalvendo::Preview</name>
    <message>
        <source>List and preview</source>
        <translation>Liste und Vorschau</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Preview pane</source>
        <translation>Vorschaufenster</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Schleife</translation>
    </message>
    <message>
        <source>Play at matched loudness</source>
        <translation>Mit angeglichener Lautheit abspielen</translation>
    </message>
    <message>
        <source>Preview volume up</source>
        <translation>Vorschau lauter</translation>
    </message>
    <message>
        <source>Preview volume down</source>
        <translation>Vorschau leiser</translation>
    </message>
    <message>
        <source>Preview volume</source>
        <translation>Vorschaulautstärke</translation>
    </message>
    <message>
        <source>Preview volume: 0 dB</source>
        <translation>Vorschaulautstärke: 0 dB</translation>
    </message>
    <message>
        <source>Preview volume: mute</source>
        <translation>Vorschaulautstärke: stumm</translation>
    </message>
    <message>
        <source>Preview volume: %1 dB</source>
        <translation>Vorschaulautstärke: %1 dB</translation>
    </message>
    <message>
        <source>   peak %1 dB   %2 LUFS</source>
        <translation>   Spitze %1 dB   %2 LUFS</translation>
    </message>
    <message>
        <source>offline</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>fehlt</translation>
    </message>
    <message>
        <source>, stored thumbnail</source>
        <translation>, gespeicherte Miniatur</translation>
    </message>
</context>
<context>
    <name>kalvendo::QtMediaControl</name>
    <message>
        <source>Sound output lost</source>
        <translation>Tonausgabe verloren</translation>
    </message>
    <message>
        <source>Sound output connected</source>
        <translation>Tonausgabe verbunden</translation>
    </message>
</context>
<context>
    <name>kalvendo::RelinkDialog</name>
    <message>
        <source>Relink folder</source>
        <translation>Ordner neu verknüpfen</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Wählen...</translation>
    </message>
    <message>
        <source>Every medium</source>
        <translation>Jedes Medium</translation>
    </message>
    <message>
        <source>Medium %1 only</source>
        <translation>Nur Medium %1</translation>
    </message>
    <message>
        <source>Folder to replace:</source>
        <translation>Zu ersetzender Ordner:</translation>
    </message>
    <message>
        <source>New folder:</source>
        <translation>Neuer Ordner:</translation>
    </message>
    <message>
        <source>New folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message numerus="yes">
        <source>%n entries lie in this folder.</source>
        <translation>
            <numerusform>%n Eintrag liegt in diesem Ordner.</numerusform>
            <numerusform>%n Einträge liegen in diesem Ordner.</numerusform>
        </translation>
    </message>
    <message>
        <source>Of the first %1 of them, %2 files exist under the new folder.</source>
        <translation>Von den ersten %1 davon gibt es %2 Dateien unter dem neuen Ordner.</translation>
    </message>
    <message>
        <source>%1 of their files exist under the new folder.</source>
        <translation>%1 ihrer Dateien gibt es unter dem neuen Ordner.</translation>
    </message>
</context>
<context>
    <name>kalvendo::RowModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Bit</source>
        <translation>Bit</translation>
    </message>
    <message>
        <source>M/S</source>
        <translation>M/S</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>offline: medium %1</source>
        <translation>offline: Medium %1</translation>
    </message>
    <message>
        <source>The sound could not be decoded.</source>
        <translation>Der Klang konnte nicht dekodiert werden.</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Lautheit</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Spitzenpegel</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Tonart</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Schleife</translation>
    </message>
    <message>
        <source>Embedded description</source>
        <translation>Eingebettete Beschreibung</translation>
    </message>
    <message>
        <source>%1 LUFS (momentary)</source>
        <translation>%1 LUFS (momentan)</translation>
    </message>
    <message>
        <source>%1 LUFS</source>
        <translation>%1 LUFS</translation>
    </message>
    <message>
        <source>%1 dBFS</source>
        <translation>%1 dBFS</translation>
    </message>
    <message>
        <source>loop</source>
        <translation>Schleife</translation>
    </message>
    <message>
        <source>one-shot</source>
        <translation>One-Shot</translation>
    </message>
    <message>
        <source>%1, playing</source>
        <translation>%1, spielt</translation>
    </message>
</context>
<context>
    <name>kalvendo::SampleListView</name>
    <message>
        <source>Play on selection</source>
        <translation>Bei Auswahl abspielen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Rückwärts suchen</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Play all</source>
        <translation>Alle abspielen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Copy file...</source>
        <translation>Datei kopieren...</translation>
    </message>
    <message>
        <source>Delete reference</source>
        <translation>Verweis löschen</translation>
    </message>
    <message>
        <source>Change description...</source>
        <translation>Beschreibung ändern...</translation>
    </message>
    <message>
        <source>Relink folder...</source>
        <translation>Ordner neu verknüpfen...</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation>Datei löschen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>kalvendo::SaveChangesDialog</name>
    <message>
        <source>Save changes?</source>
        <translation>Änderungen speichern?</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>kalvendo::ScanRunner</name>
    <message>
        <source>Scan progress</source>
        <translation>Fortschritt des Durchsuchens</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel scan</source>
        <translation>Durchsuchen abbrechen</translation>
    </message>
    <message>
        <source>%1 of %2 folders, %3 files added</source>
        <translation>%1 von %2 Ordnern, %3 Dateien hinzugefügt</translation>
    </message>
</context>
<context>
    <name>kalvendo::WaveformView</name>
    <message>
        <source>Waveform</source>
        <translation>Wellenform</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>reading…</source>
        <translation>wird gelesen…</translation>
    </message>
</context>
<context>
    <name>kalvendo::WindowDrop</name>
    <message>
        <source>A database is opened only when dropped alone</source>
        <translation>Eine Datenbank öffnet sich nur allein abgelegt</translation>
    </message>
    <message>
        <source>FLAC, Ogg, MP3: turn them on in Options first</source>
        <translation>FLAC, Ogg, MP3: erst in den Optionen einschalten</translation>
    </message>
    <message>
        <source>Only .kvd files, folders and sound files are taken</source>
        <translation>Nur .kvd-Dateien, Ordner und Sound-Dateien ablegbar</translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) left out: not .kvd, folder or sound file</source>
        <translation>
            <numerusform>%n Element ausgelassen: nicht .kvd, Ordner oder Sound</numerusform>
            <numerusform>%n Elemente ausgelassen: nicht .kvd, Ordner oder Sound</numerusform>
        </translation>
    </message>
</context>
</TS>
