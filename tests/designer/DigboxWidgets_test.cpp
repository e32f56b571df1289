// SPDX-License-Identifier: MIT
// The Designer plugin as Qt Designer loads it, and a form that holds the field, compiled by uic.

#include <Digbox/component/Digbox.h>

#include "ui_form.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QPluginLoader>
#include <QtTest/QTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

using namespace Digbox;

// Tests the field's Designer support from both ends. One slot loads the plugin from the path in
// DIGBOX_DESIGNER_PLUGIN, queries it through Qt's custom widget interfaces and lets it create a
// field; the other sets up a form that uic generated and reads the field's properties back. The
// slots share no state, so either can run alone. Both create widgets, which need the application
// object that QTEST_MAIN provides.
class tst_DigboxWidgets : public QObject {
    Q_OBJECT

private slots:
    void pluginOffersTheFieldInAGroupOfItsOwn()
    {
        QPluginLoader loader(QStringLiteral(DIGBOX_DESIGNER_PLUGIN));
        QObject* instance = loader.instance();
        QVERIFY2(instance, qPrintable(loader.errorString()));
        QList<QDesignerCustomWidgetInterface*> widgets;
        // A plugin may export a single widget or a collection of them. Both are brought into one
        // list, so the count below holds for either form.
        if (auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance))
            widgets = collection->customWidgets();
        else if (auto* single = qobject_cast<QDesignerCustomWidgetInterface*>(instance))
            widgets << single;
        QCOMPARE(widgets.size(), 1);
        QDesignerCustomWidgetInterface* field = widgets.front();
        QCOMPARE(field->name(), "Digbox::TDigbox");
        QCOMPARE(field->group(), "Digbox");
        QCOMPARE(field->includeFile(), "Digbox/component/Digbox.h");
        QVERIFY(!field->icon().isNull());
        QVERIFY(!field->isContainer());
        QVERIFY2(field->domXml().contains(R"(name="digbox")"), qPrintable(field->domXml()));

        QWidget parent;
        // The cast gives null if the plugin made some other class. The parent on the stack owns
        // the new widget and deletes it at the end of the slot.
        auto* created = qobject_cast<TDigbox*>(field->createWidget(&parent));
        QVERIFY(created);
        QCOMPARE(created->parentWidget(), &parent);

        // What the property editor shows: every published setting, the colour as a colour.
        const QMetaObject* meta = created->metaObject();
        QStringList designable;
        // Starting at propertyOffset() leaves out the properties inherited from the base classes,
        // so the list below names only what TDigbox itself declares, in the order of declaration.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            if (meta->property(i).isDesignable())
                designable << meta->property(i).name();
        }
        QCOMPARE(designable, (QStringList{"IntOnly", "PositiveOnly", "NotExp", "GranControl", "VGran", "HGran",
                                          "GranColor", "Increment", "RepairOnLeave", "LocaleSeparator", "stepType", "keyboardTracking",
                                          "allowEmpty", "required", "correctionMode", "displayDecimals",
                                          "groupSeparatorShown", "acceptsExpression", "prefix", "suffix", "siPrefixes", "buttonSymbols"}));
        // The property has to be a QColor to be edited as a colour, although the getter's result
        // is compared with a TColor.
        QCOMPARE(meta->property(meta->indexOfProperty("GranColor")).metaType(), QMetaType::fromType<QColor>());
    }

    void formCompiledByUicSetsEveryProperty()
    {
        QWidget form;
        Ui::NumberForm ui;
        ui.setupUi(&form);
        TDigbox* quantity = ui.quantity;
        QVERIFY(quantity->IntOnly());
        QVERIFY(quantity->PositiveOnly());
        QVERIFY(quantity->NotExp());
        QVERIFY(quantity->GranControl());
        QCOMPARE(quantity->VGran(), 99.5);
        QCOMPARE(quantity->HGran(), 1.0);
        QCOMPARE(quantity->GranColor(), TColor(0xFF8000)); // red 0, green 128, blue 255
        QCOMPARE(quantity->Increment(), 2.5);
        QVERIFY(quantity->RepairOnLeave());
    }
};

QTEST_MAIN(tst_DigboxWidgets)
#include "DigboxWidgets_test.moc"
