#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class QWidget;

// What the document's object dialogs need of the Objects gallery, and the painter of the
// Pictures and Textures galleries. The gallery bar lives above
// the document library, so it registers itself here (SetObjectGallery) once it has been made,
// and clears the registration when it goes. Without a registered gallery, objects cannot be
// saved to the gallery.
class IObjectGallery {
public:
    virtual ~IObjectGallery() = default;

    // FALSE when the gallery's folder was not found and it shows no item list.
    virtual bool HasItemList() const = 0;
    // The texts of the category tabs; empty when the gallery shows none.
    virtual QStringList GetCategories() const = 0;
    // Whether the gallery files its items into category folders (it shows category tabs).
    virtual bool ShowsCategories() const { return HasItemList() && !GetCategories().isEmpty(); }
    // Builds the path of item name with extension ext in category (the gallery folder itself
    // when category is empty). When the file exists, asks prompt nIDPrompt (%1 = name) whether
    // to overwrite it. 0 on success; -2 when the category is refused; another nonzero value
    // when the name is refused or the user declined.
    virtual int MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category,
                             unsigned nIDPrompt) = 0;
    // The gallery's window (the source of its drags), and the text of its selected category tab
    // (empty when it shows no categories or none is selected).
    virtual QWidget* GetBarWindow() const { return nullptr; }
    virtual QString GetSelectedCategory() const { return {}; }
    // Asks the gallery to select the newly written item when it next refreshes its list.
    virtual void SetSelectNew() = 0;
    // The remembered default category ("DefObjectDir").
    virtual QString GetDefaultCategory() const = 0;
    virtual void SetDefaultCategory(const QString& category) = 0;
};

IObjectGallery* GetObjectGallery();
// Registers the gallery (null: none) and returns the one registered before.
IObjectGallery* SetObjectGallery(IObjectGallery* gallery);

// The galleries of the painter's images, by kind: 0 Pictures, 1 Textures. The same rules as for
// the Objects gallery; an unknown kind has none.
IObjectGallery* GetImageGallery(int nKind);
IObjectGallery* SetImageGallery(int nKind, IObjectGallery* gallery);
