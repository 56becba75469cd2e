/*
 * Connects a processor to an input sequence in read mode and an output sequence in write mode;
 * each connection closes the sequence it replaces and opens the new one. readFirstImage resets and
 * then reads frame 1 into currentImage. The destructor closes both sequences and deletes the owned
 * images.
 */
#include "iSeqMend.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "ErrExit.h"
#include "iImage.h"
#include "iSequence.h"

namespace {

// Closing a sequence that is open cannot fail, but a destructor must not let anything out.
void CloseQuietly(iSequence* seq) noexcept {
  // Skips a sequence that is unconnected or already closed, so the destructor works at any stage
  // of connection.
  if (seq == nullptr || !seq->isOpen()) return;
  try {
    seq->close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

}  // namespace

iSeqMend::~iSeqMend() {
  CloseQuietly(input);
  CloseQuietly(output);
  delete currentImage;
  delete nextImage;
}

void iSeqMend::reset() {
  currentFrameNumber = 1;
  delete currentImage;
  currentImage = nullptr;
  delete nextImage;
  nextImage = nullptr;
}

void iSeqMend::connectToInput(iSequence* seq) {
  // Checked first, so that a refused sequence leaves the processor as it was.
  if (seq == nullptr || !seq->isReadMode())
    ErrExit("iSeqMend::connectToInput", "Input sequence is not in read mode");
  currentFrameNumber = 1;
  reset();
  if (input != nullptr && input->isOpen()) input->close();
  input = seq;
  if (!input->isOpen()) input->open();
}

void iSeqMend::connectToOutput(iSequence* seq) {
  if (seq == nullptr || !seq->isWriteMode())
    ErrExit("iSeqMend::connectToOutput", "Output sequence is not in write mode");
  if (output != nullptr && output->isOpen()) output->close();
  output = seq;
  if (!output->isOpen()) output->open();
}

bool iSeqMend::readFirstImage() {
  if (input == nullptr) ErrExit("iSeqMend::readFirstImage", "Input sequence is not connected");
  reset();
  long count = 0;
  // A read that succeeds but leaves currentImage null also counts as the end.
  if (!input->readImage(currentImage, count)) return false;
  return currentImage != nullptr;
}

void iSeqMend::swapImages() { std::swap(currentImage, nextImage); }
