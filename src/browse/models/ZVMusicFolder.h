// ZVMusicFolder: the entries of one folder of the server's music folder
// (sub-folders, playlist files and tracks) as "musicfolder" returns them in
// "folder_loop". Its first page tells whether the folder holds sub-folders
// (letter sections by "filename") or only tracks (numbered chunks in the
// server's order), and whether its rows carry covers.
//
// Made with ZVBaseList::withCriterion: {"folder_id": id}, or none for the root.
#pragma once

#include "ZVAnalyzedList.h"

class ZVMusicFolder : public ZVAnalyzedList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    // The first page holds a track.
    bool hasImages() const { return hasImages_; }
    // The first page holds a folder or a playlist file.
    bool hasSubfolders() const { return hasSubfolders_; }

    void analyzeList(const Dict& data) override;

protected:
    ZVMusicFolder() = default;
    Dict cmdLoadDict() const override;
    void setIncrements(ZVCometdLoader& loader) const override;
    QString loopIdentifier() const override { return QStringLiteral("folder_loop"); }

private:
    bool hasImages_ = false;
    bool hasSubfolders_ = false;
};
