/*
 * Wraps a QList of counted pointers to constant records so that it reads like a list of messages.
 * Readers get const references through at() or the iterators, which step over the pointers and
 * look through them. Writers wrap a Message in a new record and store its pointer, while copying a
 * list, taking its newest part or joining two lists passes on existing pointers. A replacement or
 * removal in one list therefore leaves the other lists that hold the old record unchanged.
 */
#pragma once

#include <compare>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>

#include "shared/models/message.h"

namespace ostrim {

// A channel's messages, newest first. Each message is held once, shared and never changed in
// place, and the list keeps only a pointer to it: copying the list, growing it past its
// capacity or handing it to a view moves pointers, never the records, so a list of thousands
// grows without a pause and a holder and the views showing it share one copy of every
// message. Changing an entry puts a new record in its place.
class MessageList {
    // The reference count sits inside the record, and the const member keeps a holder from
    // changing a message that other lists also show.
    struct Record : QSharedData {
        explicit Record(Message m) : message(std::move(m)) {}
        const Message message;
    };
    // A pointer wide, and moved as plain bytes when the list regrows.
    using Entry = QExplicitlySharedDataPointer<const Record>;
    using Entries = QList<Entry>;
    // A new Record starts with a count of zero. Wrapping it at once makes the Entry its owner, and
    // the last Entry to let go deletes it.
    static Entry record(Message m) { return Entry(new Record(std::move(m))); }

public:
    // Dereferencing goes through two levels, from list slot to record to message, and yields a
    // const reference, so algorithms that assign to elements, such as std::sort, do not compile. A
    // change to the list can invalidate an iterator, but a reference to a message stays good while
    // some list still holds its record.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Message;
        using difference_type = qsizetype;
        using pointer = const Message*;
        using reference = const Message&;

        const_iterator() = default;
        reference operator*() const { return (*_it)->message; }
        pointer operator->() const { return &(*_it)->message; }
        reference operator[](difference_type n) const { return _it[n]->message; }
        const_iterator& operator++()
        {
            ++_it;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(_it++); }
        const_iterator& operator--()
        {
            --_it;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(_it--); }
        const_iterator& operator+=(difference_type n)
        {
            _it += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            _it -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a._it - b._it; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a._it == b._it; }
        friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b)
        {
            // Order comes from the distance between positions: 2 against 5 gives -3, hence less.
            // Both iterators must belong to the same list.
            return (a._it - b._it) <=> 0;
        }

    private:
        friend class MessageList;
        explicit const_iterator(Entries::const_iterator it) : _it(it) {}
        Entries::const_iterator _it{};
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using value_type = Message;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using const_reference = const Message&;
    using reference = const Message&;

    MessageList() = default;
    MessageList(std::initializer_list<Message> messages)
    {
        // Reserving first spares the loop any regrowth. The elements of an initializer list are
        // const, so each message is copied and cannot be moved out.
        _entries.reserve(qsizetype(messages.size()));
        for (const Message& m : messages) {
            append(m);
        }
    }
    // Plain lists (a page as read, a test's fixture) convert; each record is copied once.
    MessageList(const QList<Message>& messages)
    {
        _entries.reserve(messages.size());
        for (const Message& m : messages) {
            append(m);
        }
    }
    // Moves the messages out instead of copying them. If the source still shares its data with
    // another QList, the loop detaches it first, so the other holder keeps its messages intact.
    MessageList(QList<Message>&& messages)
    {
        _entries.reserve(messages.size());
        for (Message& m : messages) {
            append(std::move(m));
        }
    }

    qsizetype size() const { return _entries.size(); }
    qsizetype count() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    bool empty() const { return _entries.isEmpty(); }
    const Message& at(qsizetype i) const { return _entries.at(i)->message; }
    const Message& operator[](qsizetype i) const { return at(i); }
    // The newest message; last() is the oldest. Both need a list that is not empty.
    const Message& first() const { return _entries.first()->message; }
    const Message& last() const { return _entries.last()->message; }
    const Message& front() const { return first(); }
    const Message& back() const { return last(); }
    // The newest `n`, sharing their records.
    MessageList first(qsizetype n) const { return MessageList(_entries.first(n)); }

    const_iterator begin() const { return const_iterator(_entries.cbegin()); }
    const_iterator end() const { return const_iterator(_entries.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    void reserve(qsizetype n) { _entries.reserve(n); }
    void clear() { _entries.clear(); }
    // The new message becomes index 0, so the index of each existing entry grows by one.
    void prepend(Message m) { _entries.prepend(record(std::move(m))); }
    void append(Message m) { _entries.append(record(std::move(m))); }
    // Entries of another list, their records shared.
    void prepend(const MessageList& newer)
    {
        // Walks from oldest to newest because each prepend lands in front of the one before:
        // putting 5, 4 before 3, 2 adds 4 and then 5, giving 5, 4, 3, 2. A forward walk would end
        // in 4, 5, 3, 2.
        for (auto it = newer._entries.crbegin(); it != newer._entries.crend(); ++it) {
            _entries.prepend(*it);
        }
    }
    void append(const MessageList& older) { _entries.append(older._entries); }
    void appendFrom(const MessageList& other, qsizetype i) { _entries.append(other._entries.at(i)); }
    // The index must already exist. Other lists holding the old record go on showing the old
    // message.
    void replace(qsizetype i, Message m) { _entries.replace(i, record(std::move(m))); }
    template <class Predicate>
    qsizetype removeIf(Predicate pred)
    {
        return _entries.removeIf([&](const Entry& e) { return pred(e->message); });
    }

    // Copies each message out of its record, so the result no longer shares records with this
    // list.
    QList<Message> toList() const
    {
        QList<Message> out;
        out.reserve(size());
        for (const Message& m : *this) {
            out.append(m);
        }
        return out;
    }

    friend bool operator==(const MessageList& a, const MessageList& b)
    {
        if (a.size() != b.size()) {
            return false;
        }
        for (qsizetype i = 0; i < a.size(); ++i) {
            // Entries pointing to one record are equal without a look inside. After a copy with
            // one entry replaced, only that entry is compared by content.
            if (a._entries.at(i) != b._entries.at(i) && a.at(i) != b.at(i)) {
                return false;
            }
        }
        return true;
    }

private:
    explicit MessageList(Entries entries) : _entries(std::move(entries)) {}

    Entries _entries;
};

} // namespace ostrim
