// First-in first-out queue of opaque elements.
#include <cstdlib>

#include "queue.h"

Genericqueue *emptyqueuegeneric(void) {
  Genericqueue *q = static_cast<Genericqueue *>(malloc(sizeof(Genericqueue)));
  if (q == nullptr) {
    fprintf(stderr, "malloc(emptyqueuegeneric) failed\n");
    exit(EXIT_FAILURE);
  }
  q->first = nullptr;
  q->last = nullptr;
  q->count = 0;
  return q;
}

// The element goes behind last; an empty queue also makes it first. A failed allocation ends the
// program.
void enqueuegeneric(Genericqueue *q, void *contents) {
  Genericelementofqueue *element =
      static_cast<Genericelementofqueue *>(malloc(sizeof(Genericelementofqueue)));
  if (element == nullptr) {
    fprintf(stderr, "malloc(Genericelementofqueue) failed\n");
    exit(EXIT_FAILURE);
  }
  element->contents = contents;
  element->next = nullptr;
  element->previous = q->last;
  if (q->last == nullptr) {
    q->first = element;
  } else {
    q->last->next = element;
  }
  q->last = element;
  q->count++;
}

void *dequeuegeneric(Genericqueue *q) {
  Genericelementofqueue *oldest = q->first;
  // An empty queue gives nullptr, the same as a stored nullptr, so queueisemptygeneric is what
  // tells them apart.
  if (oldest == nullptr) return nullptr;
  void *contents = oldest->contents;
  q->first = oldest->next;
  if (q->first == nullptr) {
    q->last = nullptr;
  } else {
    q->first->previous = nullptr;
  }
  free(oldest);
  q->count--;
  return contents;
}

void *headofqueuegeneric(const Genericqueue *q) {
  return q->first == nullptr ? nullptr : q->first->contents;
}

Uint sizeofqueuegeneric(const Genericqueue *q) { return q->count; }

bool queueisemptygeneric(const Genericqueue *q) { return q->count == 0; }

// Visits the elements from oldest to newest and stops with -1 at the first nonzero result from the
// processor.
int overallqueuegeneric(const Genericqueue *q, Queueprocessor queueprocessor, void *data) {
  for (const Genericelementofqueue *e = q->first; e != nullptr; e = e->next) {
    if (queueprocessor(e->contents, data) != 0) return -1;
  }
  return 0;
}

// Drains the queue, freeing each element with free only when freecontents is true, then frees the
// queue and sets *q to nullptr. A null *q is ignored.
void wrapqueuegeneric(bool freecontents, Genericqueue **q) {
  if (*q == nullptr) return;
  while ((*q)->first != nullptr) {
    void *contents = dequeuegeneric(*q);
    if (freecontents) free(contents);
  }
  free(*q);
  *q = nullptr;
}
