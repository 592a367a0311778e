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
            <source>Folders not entered (deeper than the system's path limit): %1</source>
            <translation>Folders not entered (deeper than the system's path limit): %1</translation>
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
            <source>Error</source>
            <translation>Error</translation>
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
</TS>
