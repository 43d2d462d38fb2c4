// First-in first-out queue of opaque elements (pointers owned by the caller).
#pragma once

#include "foundation.h"

// One element of a queue. Elements come from the system allocator.
struct Genericelementofqueue {
  void *contents;                   // the caller's element
  Genericelementofqueue *next;      // the element enqueued after this one, or NULL
  Genericelementofqueue *previous;  // the element enqueued before this one, or NULL
};

// The queue record, from the system allocator (not accounted memory).
struct Genericqueue {
  Genericelementofqueue *first;  // the oldest element, or NULL
  Genericelementofqueue *last;   // the newest element, or NULL
  Uint count;                    // number of elements
};

// A new empty queue; released with wrapqueuegeneric. When no memory is left, prints
// "malloc(emptyqueuegeneric) failed\n" on stderr and exits 1.
Genericqueue *emptyqueuegeneric(void);
// Appends contents after the newest element. When no memory is left, prints
// "malloc(Genericelementofqueue) failed\n" on stderr and exits 1.
void enqueuegeneric(Genericqueue *q, void *contents);
// Removes the oldest element and returns its contents; NULL when the queue is empty.
void *dequeuegeneric(Genericqueue *q);
// The contents of the oldest element without removing it; NULL when the queue is empty.
void *headofqueuegeneric(const Genericqueue *q);
Uint sizeofqueuegeneric(const Genericqueue *q);
bool queueisemptygeneric(const Genericqueue *q);

typedef int (*Queueprocessor)(void *contents, void *data);
// Calls queueprocessor(contents, data) for each element from the oldest to the newest.
// 0 after visiting all; -1 at the first non-zero result (the remaining ones are not visited).
int overallqueuegeneric(const Genericqueue *q, Queueprocessor queueprocessor, void *data);

// Removes every element (with freecontents, releasing its contents with the system's free
// first), releases the queue record and sets *q to NULL. Nothing happens for *q == NULL.
void wrapqueuegeneric(bool freecontents, Genericqueue **q);
