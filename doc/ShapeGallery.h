#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// What saving a recorded shape needs of the Shapes gallery. The gallery bar lives above the
// document library, so it registers itself here (SetShapeGallery) once it has been made.
// Without a registered gallery, shapes cannot be saved.
class IShapeGallery {
public:
    virtual ~IShapeGallery() = default;

    // Whether the gallery has a folder to write into (a bar exists and shows its folder).
    virtual bool HasFolder() const = 0;
    // Whether the gallery shows its subfolders as category tabs.
    virtual bool ShowsCategories() const = 0;
    // The texts of the category tabs in tab order; empty when the gallery shows none.
    virtual QStringList GetCategories() const = 0;
    // Builds the path of item name with extension ext in category (ignored without
    // categories). When the file exists, asks prompt nIDPrompt (%1 = name) whether to overwrite
    // it. 0 on success; -1 a refused name, -2 a refused category, -3 the user declined.
    virtual int MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category,
                             unsigned nIDPrompt) = 0;
    // A new file was written: the gallery selects it when it next lists its folder, and is
    // asked to list it soon.
    virtual void OnItemWritten() = 0;
    // "NextShapeNumber" and "DefShapeDir" of the gallery settings, kept in memory.
    virtual int GetNextShapeNumber() const = 0;
    virtual void SetNextShapeNumber(int number) = 0;
    virtual QString GetDefaultCategory() const = 0;
    virtual void SetDefaultCategory(const QString& category) = 0;
};

IShapeGallery* GetShapeGallery();
// Registers the gallery (null: none) and returns the one registered before.
IShapeGallery* SetShapeGallery(IShapeGallery* gallery);
