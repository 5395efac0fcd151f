#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "description/attributes/KXAttributeConnectionKind.h"
#include "description/attributes/KXAttributeOwner.h"
#include "description/attributes/KXBaseAttribute.h"

template <class Owner>
class KXAttributeTable;

// One row: declares a new attribute of class A (or adjusts an existing one) and its set-up steps.
template <class M, class A>
class KXAttributeRow {
public:
    using Member = A* M::*;
    using Step = std::function<void(A&)>;

    KXAttributeRow(Member member, std::string name, int flags, bool declares)
        : m_member(member)
        , m_name(std::move(name))
        , m_flags(flags)
        , m_declares(declares)
    {
    }

    KXAttributeRow& at(int index)
    {
        m_index = index;
        return *this;
    }
    KXAttributeRow& then(Step step)
    {
        m_steps.push_back(std::move(step));
        return *this;
    }
    template <class V>
    KXAttributeRow& value(V v)
    {
        return then([v](A& a) { a.setValue(v, true); });
    }
    template <class V>
    KXAttributeRow& variableValue(V v)
    {
        return then([v](A& a) { a.setVariableValue(v, true); });
    }
    template <class V>
    KXAttributeRow& min(V v)
    {
        return then([v](A& a) { a.setMin(v); });
    }
    template <class V>
    KXAttributeRow& max(V v)
    {
        return then([v](A& a) { a.setMax(v); });
    }
    template <class V>
    KXAttributeRow& range(V lo, V hi)
    {
        return then([lo, hi](A& a) {
            a.setMin(lo);
            a.setMax(hi);
        });
    }
    KXAttributeRow& emptiable(bool flag = true)
    {
        return then([flag](A& a) { setEmptiableOn(a, flag, 0); });
    }
    KXAttributeRow& empty(bool flag = true)
    {
        return then([flag](A& a) { a.setEmpty(flag, true); });
    }
    KXAttributeRow& maximumLength(int length)
    {
        return then([length](A& a) { a.setMaximumLength(length); });
    }
    KXAttributeRow& connection(KXAttributeConnectionKind kind)
    {
        return then([kind](A& a) { a.setConnectionKind(kind, true); });
    }
    KXAttributeRow& rename(const std::string& name, bool silent)
    {
        if (m_declares) {
            m_name = name;
        }
        return then([name, silent](A& a) { a.setName(name, silent); });
    }

    // Builds the row's steps for an owner class that is M or derives from it.
    template <class Owner>
    void build(std::function<void(Owner&)>& create, std::function<void(Owner&)>& rebind) const
    {
        const Member member = m_member;
        const std::vector<Step> steps = m_steps;
        if (!m_declares) {
            create = [member, steps](Owner& owner) {
                A* attribute = member != nullptr ? owner.*member : nullptr;
                if (attribute == nullptr) {
                    return;
                }
                for (const Step& step : steps) {
                    step(*attribute);
                }
            };
            return;
        }
        const std::string name = m_name;
        const int flags = m_flags;
        const int index = m_index;
        std::string finalName = m_name;
        create = [member, steps, name, flags, index](Owner& owner) {
            KXAttributeOwner& model = owner;
            A* attribute = nullptr;
            if (index < 0) {
                attribute = new A(name, &model, flags);
            } else {
                attribute = new A(name, nullptr, flags);
                model.addAttribute(attribute, index);
            }
            if (member != nullptr) {
                owner.*member = attribute;
            }
            for (const Step& step : steps) {
                step(*attribute);
            }
        };
        if (member != nullptr) {
            rebind = [member, finalName](Owner& owner) {
                const KXAttributeOwner& model = owner;
                A* found = nullptr;
                for (KXBaseAttribute* attribute : model.attributeList()) {
                    if (attribute->name() == finalName) {
                        if (attribute->typeId() == A::staticType()) {
                            found = static_cast<A*>(attribute);
                        }
                        break;
                    }
                }
                owner.*member = found;
            };
        }
    }

private:
    template <class X>
    static auto setEmptiableOn(X& a, bool flag, int) -> decltype(a.setEmptiable(flag, true), void())
    {
        a.setEmptiable(flag, true);
    }
    template <class X>
    static void setEmptiableOn(X& a, bool flag, long)
    {
        a.setEmptiable(flag);
    }

    Member m_member;
    std::string m_name;
    int m_flags = 0;
    int m_index = -1;
    bool m_declares = true;
    std::vector<Step> m_steps;
};

// A row declaring a new attribute stored in the member (the member may be null: list only).
template <class M, class A>
KXAttributeRow<M, A> kxAttribute(A* M::*member, const std::string& name, int flags = 0)
{
    return KXAttributeRow<M, A>(member, name, flags, true);
}

// A row adjusting an attribute that a base class declared (nothing to re-bind).
template <class M, class A>
KXAttributeRow<M, A> kxAdjust(A* M::*member)
{
    return KXAttributeRow<M, A>(member, std::string(), 0, false);
}

// Declarative attribute lists for model classes: one row per attribute, one generic constructor step
// and one copy re-bind step per class. Owner is the model class (a public KXAttributeOwner); the
// attributes it creates belong to it like any other attribute.
//
//     class KXBaseModelThing : public KXModel {
//     protected:
//         KXAttributeFloat* m_speed = nullptr;
//         KXAttributePoint* m_offset = nullptr;
//         KXAttributeString* m_title = nullptr;
//         static const KXAttributeTable<KXBaseModelThing>& attributeTable();
//     };
//
//     const KXAttributeTable<KXBaseModelThing>& KXBaseModelThing::attributeTable()
//     {
//         static const KXAttributeTable<KXBaseModelThing> table = {
//             kxAttribute(&KXBaseModelThing::m_speed, "Speed").range(0.0f, 10.0f).value(1.0f),
//             kxAttribute(&KXBaseModelThing::m_offset, "Offset", 1).emptiable().empty(true),
//             kxAttribute(&KXBaseModelThing::m_title, "Title").at(1),       // inserted at position 1
//             kxAdjust(&KXBaseModelParent::m_depth).value(3.0f),           // change an inherited one
//         };
//         return table;
//     }
//
//     KXBaseModelThing::KXBaseModelThing(const std::string& name) : KXModel(name) { attributeTable().create(*this); }
//     KXBaseModelThing::KXBaseModelThing(const KXBaseModelThing& source) : KXModel(source)
//     {
//         attributeTable().rebind(*this); // the root copy has cloned every attribute already
//     }
//
// Rows run in table order, and the steps of a row in the order written, so the order of applying
// defaults is kept (for example `.empty(true).emptiable(false)` ends with the x axis cleared again,
// `.emptiable(false).empty(true)` with both axes empty).
// Every step is silent except `rename(name, false)`, which notifies like KXBaseAttribute::setName.
// Steps: value, variableValue, min, max, range, emptiable, empty, maximumLength, connection, rename,
// then (any callable taking the attribute). `at(index)` inserts the new attribute before that position
// instead of appending it. Re-binding finds the first attribute with the row's (final) name and keeps
// it only when its class is exactly the row's class (else the member becomes null).
template <class Owner>
class KXAttributeTable {
public:
    struct Row {
        // Any row whose member belongs to Owner or to one of its bases.
        template <class M, class A>
        Row(const KXAttributeRow<M, A>& row)
        {
            row.template build<Owner>(create, rebind);
        }
        std::function<void(Owner&)> create;
        std::function<void(Owner&)> rebind;
    };

    KXAttributeTable(std::initializer_list<Row> rows)
        : m_rows(rows)
    {
    }

    // Creates (or adjusts) every row's attribute on the owner, in table order.
    void create(Owner& owner) const
    {
        for (const Row& row : m_rows) {
            row.create(owner);
        }
    }

    // Points every member at the copied attribute of the same name and exact class.
    void rebind(Owner& owner) const
    {
        for (const Row& row : m_rows) {
            if (row.rebind) {
                row.rebind(owner);
            }
        }
    }

    std::size_t size() const { return m_rows.size(); }

private:
    std::vector<Row> m_rows;
};

