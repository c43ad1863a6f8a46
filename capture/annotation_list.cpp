/*
 * Keeps whole mark lists on two stacks around the current one: a change saves the list and empties
 * the redo stack, while undo and redo move lists across.
 */
#include "capture/annotation_list.h"

#include <algorithm>

void AnnotationList::Remember() {
  ++revision;
  past.push_back(items);
  future.clear();
}

void AnnotationList::Add(const Annotation& annotation) {
  Remember();
  items.push_back(annotation);
}

bool AnnotationList::Clear() {
  if (items.empty()) return false;
  Remember();
  items.clear();
  return true;
}

bool AnnotationList::Undo() {
  if (past.empty()) return false;
  ++revision;
  future.push_back(std::move(items));
  items = std::move(past.back());
  past.pop_back();
  return true;
}

bool AnnotationList::Redo() {
  if (future.empty()) return false;
  ++revision;
  past.push_back(std::move(items));
  items = std::move(future.back());
  future.pop_back();
  return true;
}

int AnnotationList::NextStepNumber() const {
  long highest = 0;
  for (const Annotation& a : items) {
    long n = 0;
    // Steps 1 and 3 give 4, and a picture without steps gives 1; text that ToLong rejects is
    // passed over.
    if (a.kind == AnnotationKind::Step && a.text.ToLong(&n)) highest = std::max(highest, n);
  }
  return static_cast<int>(highest) + 1;
}
