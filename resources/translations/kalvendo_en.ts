<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>FileDialogs</name>
    <message>
        <source>The file dialog cannot show the folder
%1
It opens in your home folder instead.</source>
        <translation>The file dialog cannot show the folder
%1
It opens in your home folder instead.</translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>Scanning</translation>
    </message>
    <message>
        <source>all sound-files</source>
        <translation>all sound files</translation>
    </message>
    <message>
        <source>Scan...</source>
        <translation>Scan...</translation>
    </message>
    <message>
        <source>Please choose destination</source>
        <translation>Please choose destination</translation>
    </message>
    <message>
        <source>chosen files</source>
        <translation>chosen files</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Open Database</source>
        <translation>Open Database</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>The file dialog cannot show this path:
%1</source>
        <translation>The file dialog cannot show this path:
%1</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Delete %1 files from the disk permanently?

%2</source>
        <translation>Delete %1 files from the disk permanently?

%2</translation>
    </message>
    <message>
        <source>Delete 1 file from the disk permanently?

%1</source>
        <translation>Delete 1 file from the disk permanently?

%1</translation>
    </message>
    <message>
        <source>Delete %1 files from the disk?

%2</source>
        <translation>Delete %1 files from the disk?

%2</translation>
    </message>
    <message>
        <source>Delete 1 file from the disk?

%1</source>
        <translation>Delete 1 file from the disk?

%1</translation>
    </message>
    <message>
        <source>Folders not entered (deeper than the system&apos;s path limit): %1</source>
        <translation>Folders not entered (deeper than the system&apos;s path limit): %1</translation>
    </message>
    <message>
        <source>Folders that could not be read (permission denied): %1</source>
        <translation>Folders that could not be read (permission denied): %1</translation>
    </message>
    <message>
        <source>The scan was interrupted.</source>
        <translation>The scan was interrupted.</translation>
    </message>
    <message>
        <source>This is not a Kalvendo database:
%1</source>
        <translation>This is not a Kalvendo database:
%1</translation>
    </message>
    <message>
        <source>The database could not be opened:
%1</source>
        <translation>The database could not be opened:
%1</translation>
    </message>
    <message>
        <source>Database loaded</source>
        <translation>Database loaded</translation>
    </message>
    <message>
        <source>Loading database...</source>
        <translation>Loading database...</translation>
    </message>
    <message>
        <source>Freeing memory</source>
        <translation>Freeing memory</translation>
    </message>
    <message>
        <source>Some sound-files could not be found.
The invalid references have been deleted from the database.</source>
        <translation>Some sound files could not be found.
The invalid references have been deleted from the database.</translation>
    </message>
    <message>
        <source>The database could not be saved:
%1</source>
        <translation>The database could not be saved:
%1</translation>
    </message>
    <message>
        <source>Sample-Database</source>
        <translation>Sample catalogue</translation>
    </message>
    <message>
        <source>Scanning %1</source>
        <translation>Scanning %1</translation>
    </message>
    <message>
        <source>HD-Scan completed</source>
        <translation>Hard-disk scan completed</translation>
    </message>
    <message>
        <source>CD-Scan completed</source>
        <translation>CD scan completed</translation>
    </message>
    <message>
        <source>The scan stopped early: there was not enough memory.</source>
        <translation>The scan stopped early: there was not enough memory.</translation>
    </message>
    <message>
        <source>No file(s) selected</source>
        <translation>No file(s) selected</translation>
    </message>
    <message>
        <source>No files found</source>
        <translation>No files found</translation>
    </message>
    <message>
        <source>File not found : 
%1</source>
        <translation>File not found:
%1</translation>
    </message>
    <message>
        <source>Playing %1</source>
        <translation>Playing %1</translation>
    </message>
    <message>
        <source>Cannot play %1</source>
        <translation>Cannot play %1</translation>
    </message>
    <message>
        <source>Kann Source-File nicht öffnen</source>
        <translation>Cannot open the source file</translation>
    </message>
    <message>
        <source>Kann Source-File nicht öffnen: %1</source>
        <translation>Cannot open the source file %1</translation>
    </message>
    <message>
        <source>Source and destination are the same file</source>
        <translation>Source and destination are the same file</translation>
    </message>
    <message>
        <source>Unable to open destination-file</source>
        <translation>Unable to open the destination file</translation>
    </message>
    <message>
        <source>Unable to write destination-file</source>
        <translation>Unable to write the destination file</translation>
    </message>
    <message>
        <source>This file cannot be deleted.</source>
        <translation>This file cannot be deleted.</translation>
    </message>
    <message>
        <source>The database was changed by another program since it was opened.</source>
        <translation>The database was changed by another program since it was opened.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>sound-files</source>
        <translation>sound files</translation>
    </message>
    <message>
        <source>Database loaded; 1 entry was kept because their medium is offline</source>
        <translation>Database loaded; 1 entry was kept because its medium is offline</translation>
    </message>
    <message>
        <source>Database loaded; %1 entries were kept because their medium is offline</source>
        <translation>Database loaded; %1 entries were kept because their medium is offline</translation>
    </message>
    <message>
        <source>Some sound-files could not be found.
The invalid references have been deleted from the database.
1 entry was kept because their medium is offline.</source>
        <translation>Some sound files could not be found.
The invalid references have been deleted from the database.
1 entry was kept because its medium is offline.</translation>
    </message>
    <message>
        <source>Some sound-files could not be found.
The invalid references have been deleted from the database.
%1 entries were kept because their medium is offline.</source>
        <translation>Some sound files could not be found.
The invalid references have been deleted from the database.
%1 entries were kept because their medium is offline.</translation>
    </message>
    <message>
        <source>offline: %1 (medium %2)</source>
        <translation>offline: %1 (medium %2)</translation>
    </message>
    <message>
        <source>missing: %1</source>
        <translation>missing: %1</translation>
    </message>
    <message>
        <source>%1 entries relinked</source>
        <translation>%1 entries relinked</translation>
    </message>
    <message>
        <source>%1 duplicates selected</source>
        <translation>%1 duplicates selected</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be saved to %1: another program is using it.</source>
        <translation>The facts of the sounds could not be saved to %1: another program is using it.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be saved to %1: it is damaged.</source>
        <translation>The facts of the sounds could not be saved to %1: it is damaged.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be saved to %1: it belongs to another program or version.</source>
        <translation>The facts of the sounds could not be saved to %1: it belongs to another program or version.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be read from %1: another program is using it.</source>
        <translation>The facts of the sounds could not be read from %1: another program is using it.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be read from %1: it is damaged.</source>
        <translation>The facts of the sounds could not be read from %1: it is damaged.</translation>
    </message>
    <message>
        <source>The facts of the sounds could not be read from %1: it belongs to another program or version.</source>
        <translation>The facts of the sounds could not be read from %1: it belongs to another program or version.</translation>
    </message>
    <message>
        <source>Bad filter term &quot;%1&quot;: %2</source>
        <translation>Bad filter term &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>%1 of %2 entries</source>
        <translation>%1 of %2 entries</translation>
    </message>
    <message>
        <source>there is no field %1: (the fields are %2)</source>
        <translation>there is no field %1: (the fields are %2)</translation>
    </message>
    <message>
        <source>%1: needs %2, or &lt;N, &lt;=N, &gt;N, &gt;=N or a range A-B</source>
        <translation>%1: needs %2, or &lt;N, &lt;=N, &gt;N, &gt;=N or a range A-B</translation>
    </message>
    <message>
        <source>the range runs backwards: %1 is above %2; write the smaller end first</source>
        <translation>the range runs backwards: %1 is above %2; write the smaller end first</translation>
    </message>
    <message>
        <source>a frequency in Hz such as 44100 or 44.1k</source>
        <translation>a frequency in Hz such as 44100 or 44.1k</translation>
    </message>
    <message>
        <source>a number of bits such as 16 or 24</source>
        <translation>a number of bits such as 16 or 24</translation>
    </message>
    <message>
        <source>mono, stereo or a number of channels</source>
        <translation>mono, stereo or a number of channels</translation>
    </message>
    <message>
        <source>a time in seconds such as 1 or 10.5</source>
        <translation>a time in seconds such as 1 or 10.5</translation>
    </message>
    <message>
        <source>a size in bytes such as 5000, 64k or 1.5m</source>
        <translation>a size in bytes such as 5000, 64k or 1.5m</translation>
    </message>
    <message>
        <source>Scan cancelled: %1 files added</source>
        <translation>Scan cancelled: %1 files added</translation>
    </message>
    <message>
        <source>A scan is running: wait until it has ended, or cancel it.</source>
        <translation>A scan is running: wait until it has ended, or cancel it.</translation>
    </message>
    <message>
        <source>%1: needs %2</source>
        <translation>%1: needs %2</translation>
    </message>
    <message>
        <source>a loudness in LUFS such as -23 or -14.5</source>
        <translation>a loudness in LUFS such as -23 or -14.5</translation>
    </message>
    <message>
        <source>a level in dBFS such as -1 or -0.5</source>
        <translation>a level in dBFS such as -1 or -0.5</translation>
    </message>
    <message>
        <source>a tempo in beats per minute such as 120</source>
        <translation>a tempo in beats per minute such as 120</translation>
    </message>
    <message>
        <source>a note such as C, C#, Db or A3, or a MIDI note number</source>
        <translation>a note such as C, C#, Db or A3, or a MIDI note number</translation>
    </message>
    <message>
        <source>yes or no</source>
        <translation>yes or no</translation>
    </message>
    <message>
        <source>%1 found</source>
        <translation>%1 found</translation>
    </message>
</context>
<context>
    <name>Pictures</name>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Scan HD</source>
        <translation>Scan HD</translation>
    </message>
    <message>
        <source>Scan CD</source>
        <translation>Scan CD</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>kalvendo::AboutDialog</name>
    <message>
        <source>About Kalvendo</source>
        <translation>About Kalvendo</translation>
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
        <translation>Analysis progress</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Cancel analysis</source>
        <translation>Cancel analysis</translation>
    </message>
    <message>
        <source>Analysing %1 of %2</source>
        <translation>Analysing %1 of %2</translation>
    </message>
</context>
<context>
    <name>kalvendo::CdTitleDialog</name>
    <message>
        <source>CD-Titel</source>
        <translation>CD title</translation>
    </message>
    <message>
        <source>Titel of the CD:</source>
        <translation>Title of the CD:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>GO &gt;</source>
        <translation>GO &gt;</translation>
    </message>
</context>
<context>
    <name>kalvendo::DescriptionDialog</name>
    <message>
        <source>Change description</source>
        <translation>Change description</translation>
    </message>
    <message>
        <source>New description:</source>
        <translation>New description:</translation>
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
        <translation>Error</translation>
    </message>
    <message>
        <source>Please choose a file with .kvd extension</source>
        <translation>Please choose a file with .kvd extension</translation>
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
        <translation>Filter: words, -word, name: rate:44.1k bits:24 ch:mono len:&lt;1</translation>
    </message>
    <message>
        <source>Shows only the rows that match (Ctrl+F). Words look in Name, Path, Description and Medium; -word leaves rows out; name: path: desc: medium: rate: bits: ch: len: size: look at one column, with &lt;, &lt;=, &gt;, &gt;= or a range A-B for numbers.</source>
        <translation>Shows only the rows that match (Ctrl+F). Words look in Name, Path, Description and Medium; -word leaves rows out; name: path: desc: medium: rate: bits: ch: len: size: look at one column, with &lt;, &lt;=, &gt;, &gt;= or a range A-B for numbers.</translation>
    </message>
</context>
<context>
    <name>kalvendo::FindBar</name>
    <message>
        <source>Find:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>Find in Name, Path and Description</source>
        <translation>Find in Name, Path and Description</translation>
    </message>
    <message>
        <source>Name, Path, Description</source>
        <translation>Name, Path, Description</translation>
    </message>
    <message>
        <source>Previous row found (Shift+F3)</source>
        <translation>Previous row found (Shift+F3)</translation>
    </message>
    <message>
        <source>Next row found (F3)</source>
        <translation>Next row found (F3)</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Close the find bar (Esc)</translation>
    </message>
</context>
<context>
    <name>kalvendo::HelpViewer</name>
    <message>
        <source>Kalvendo Help</source>
        <translation>Kalvendo Help</translation>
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
        <translation>Please insert the CD</translation>
    </message>
    <message>
        <source>into your CD-ROM drive.</source>
        <translation>into your CD-ROM drive.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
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
        <translation>Path</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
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
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>entries</source>
        <translation>entries</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Play all</source>
        <translation>Play all</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>Scan HD</source>
        <translation>Scan HD</translation>
    </message>
    <message>
        <source>Scan CD</source>
        <translation>Scan CD</translation>
    </message>
    <message>
        <source>Entry counter</source>
        <translation>Entry counter</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>New Database</source>
        <translation>New Database</translation>
    </message>
    <message>
        <source>Open Database</source>
        <translation>Open Database</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Copy file</source>
        <translation>Copy file</translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>Delete reference</source>
        <translation>Delete reference</translation>
    </message>
    <message>
        <source>Change description</source>
        <translation>Change description</translation>
    </message>
    <message>
        <source>Select all but the first of each group</source>
        <translation>Select all but the first of each group</translation>
    </message>
    <message>
        <source>Relink folder...</source>
        <translation>Relink folder...</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Options...</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>About Kalvendo...</source>
        <translation>About Kalvendo...</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Inf&amp;o über Kalvendo...</source>
        <translation>About Kalvendo...</translation>
    </message>
    <message>
        <source>&amp;Database</source>
        <translation>&amp;Database</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Loudness</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Peak</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>Embedded description</source>
        <translation>Embedded description</translation>
    </message>
    <message>
        <source>Find duplicates</source>
        <translation>Find duplicates</translation>
    </message>
</context>
<context>
    <name>kalvendo::MediaListDialog</name>
    <message>
        <source>present</source>
        <translation>present</translation>
    </message>
    <message>
        <source>offline</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>%1 of %2 offline</source>
        <translation>%1 of %2 offline</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Entries</translation>
    </message>
    <message>
        <source>Present</source>
        <translation>Present</translation>
    </message>
    <message>
        <source>&amp;Show only this medium</source>
        <translation>&amp;Show only this medium</translation>
    </message>
    <message>
        <source>Show &amp;every medium</source>
        <translation>Show &amp;every medium</translation>
    </message>
    <message>
        <source>This medium&apos;s name cannot be written in the filter field.</source>
        <translation>This medium&apos;s name cannot be written in the filter field.</translation>
    </message>
</context>
<context>
    <name>kalvendo::OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Scan subdirectories</source>
        <translation>Scan subdirectories</translation>
    </message>
    <message>
        <source>Also FLAC, Ogg and MP3 files</source>
        <translation>Also FLAC, Ogg and MP3 files</translation>
    </message>
    <message>
        <source>Scan...</source>
        <translation>Scan...</translation>
    </message>
    <message>
        <source>Size in...</source>
        <translation>Size in...</translation>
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
        <translation>Automatically delete invalid
references</translation>
    </message>
    <message>
        <source>Automatically delete invalid references</source>
        <translation>Automatically delete invalid references</translation>
    </message>
</context>
<context>
    <name>kalvendo::Preview</name>
    <message>
        <source>List and preview</source>
        <translation>List and preview</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Preview pane</source>
        <translation>Preview pane</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>Play at matched loudness</source>
        <translation>Play at matched loudness</translation>
    </message>
    <message>
        <source>Preview volume up</source>
        <translation>Preview volume up</translation>
    </message>
    <message>
        <source>Preview volume down</source>
        <translation>Preview volume down</translation>
    </message>
    <message>
        <source>Preview volume</source>
        <translation>Preview volume</translation>
    </message>
    <message>
        <source>Preview volume: 0 dB</source>
        <translation>Preview volume: 0 dB</translation>
    </message>
    <message>
        <source>Preview volume: mute</source>
        <translation>Preview volume: mute</translation>
    </message>
    <message>
        <source>Preview volume: %1 dB</source>
        <translation>Preview volume: %1 dB</translation>
    </message>
    <message>
        <source>   peak %1 dB   %2 LUFS</source>
        <translation>   peak %1 dB   %2 LUFS</translation>
    </message>
    <message>
        <source>offline</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>, stored thumbnail</source>
        <translation>, stored thumbnail</translation>
    </message>
</context>
<context>
    <name>kalvendo::QtMediaControl</name>
    <message>
        <source>Sound output lost</source>
        <translation>Sound output lost</translation>
    </message>
    <message>
        <source>Sound output connected</source>
        <translation>Sound output connected</translation>
    </message>
</context>
<context>
    <name>kalvendo::RelinkDialog</name>
    <message>
        <source>Relink folder</source>
        <translation>Relink folder</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>Every medium</source>
        <translation>Every medium</translation>
    </message>
    <message>
        <source>Medium %1 only</source>
        <translation>Medium %1 only</translation>
    </message>
    <message>
        <source>Folder to replace:</source>
        <translation>Folder to replace:</translation>
    </message>
    <message>
        <source>New folder:</source>
        <translation>New folder:</translation>
    </message>
    <message>
        <source>New folder</source>
        <translation>New folder</translation>
    </message>
    <message numerus="yes">
        <source>%n entries lie in this folder.</source>
        <translation>
            <numerusform>%n entry lies in this folder.</numerusform>
            <numerusform>%n entries lie in this folder.</numerusform>
        </translation>
    </message>
    <message>
        <source>Of the first %1 of them, %2 files exist under the new folder.</source>
        <translation>Of the first %1 of them, %2 files exist under the new folder.</translation>
    </message>
    <message>
        <source>%1 of their files exist under the new folder.</source>
        <translation>%1 of their files exist under the new folder.</translation>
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
        <translation>Path</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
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
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>offline: medium %1</source>
        <translation>offline: medium %1</translation>
    </message>
    <message>
        <source>The sound could not be decoded.</source>
        <translation>The sound could not be decoded.</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Loudness</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Peak</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>Embedded description</source>
        <translation>Embedded description</translation>
    </message>
    <message>
        <source>%1 LUFS (momentary)</source>
        <translation>%1 LUFS (momentary)</translation>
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
        <translation>loop</translation>
    </message>
    <message>
        <source>one-shot</source>
        <translation>one-shot</translation>
    </message>
    <message>
        <source>%1, playing</source>
        <translation>%1, playing</translation>
    </message>
</context>
<context>
    <name>kalvendo::SampleListView</name>
    <message>
        <source>Play on selection</source>
        <translation>Play on selection</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Find previous</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Play all</source>
        <translation>Play all</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Copy file...</source>
        <translation>Copy file...</translation>
    </message>
    <message>
        <source>Delete reference</source>
        <translation>Delete reference</translation>
    </message>
    <message>
        <source>Change description...</source>
        <translation>Change description...</translation>
    </message>
    <message>
        <source>Relink folder...</source>
        <translation>Relink folder...</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
</context>
<context>
    <name>kalvendo::SaveChangesDialog</name>
    <message>
        <source>Save changes?</source>
        <translation>Save changes?</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>kalvendo::ScanRunner</name>
    <message>
        <source>Scan progress</source>
        <translation>Scan progress</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Cancel scan</source>
        <translation>Cancel scan</translation>
    </message>
    <message>
        <source>%1 of %2 folders, %3 files added</source>
        <translation>%1 of %2 folders, %3 files added</translation>
    </message>
</context>
<context>
    <name>kalvendo::WaveformView</name>
    <message>
        <source>Waveform</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>reading…</source>
        <translation>reading…</translation>
    </message>
</context>
<context>
    <name>kalvendo::WindowDrop</name>
    <message>
        <source>A database is opened only when dropped alone</source>
        <translation>A database is opened only when dropped alone</translation>
    </message>
    <message>
        <source>FLAC, Ogg, MP3: turn them on in Options first</source>
        <translation>FLAC, Ogg, MP3: turn them on in Options first</translation>
    </message>
    <message>
        <source>Only .kvd files, folders and sound files are taken</source>
        <translation>Only .kvd files, folders and sound files are taken</translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) left out: not .kvd, folder or sound file</source>
        <translation>
            <numerusform>%n item left out: not .kvd, folder or sound file</numerusform>
            <numerusform>%n items left out: not .kvd, folder or sound file</numerusform>
        </translation>
    </message>
</context>
</TS>
