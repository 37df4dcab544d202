/*
 * Makes directory nodes, each in an ownership cycle with its reading job, which keeps both alive
 * until the node's `read` is reset.
 */
#include "walk_node.h"

namespace dos::walk {

std::shared_ptr<Node> NewStartNode(const std::string& root) {
    auto node = std::make_shared<Node>();
    node->handle.name = root;
    node->read = std::make_shared<Job>(Job::Kind::ReadDirectory, node, EntryOf(node->place));
    return node;
}

std::vector<std::shared_ptr<Node>> NewChildNodes(const std::shared_ptr<Node>& parent,
                                                 const DirSearch& listing,
                                                 const std::vector<std::uint32_t>& subdirs,
                                                 std::size_t from, std::size_t to) {
    std::vector<std::shared_ptr<Node>> nodes;
    // The subtraction is unsigned: from 5 to 3 would wrap to a huge reserve, though the loop makes
    // nothing.
    nodes.reserve(to > from ? to - from : 0);
    for (std::size_t ordinal = from; ordinal < to; ++ordinal) {
        auto node = std::make_shared<Node>();
        const std::uint32_t index = subdirs[ordinal];
        // Keeps alive the parent that the raw pointers below point into.
        node->parent = parent;
        node->place = {&parent->place, index, parent->place.depth + 1};
        node->handle.parent = &parent->handle;
        node->handle.name = listing.name(index);
        node->ordinal = static_cast<std::uint32_t>(ordinal);
        // The job copies its place, so `place` must be set by now.
        node->read = std::make_shared<Job>(Job::Kind::ReadDirectory, node, EntryOf(node->place));
        nodes.push_back(std::move(node));
    }
    return nodes;
}

void DropUnused(std::vector<std::shared_ptr<Node>>& nodes) {
    for (const std::shared_ptr<Node>& node : nodes) {
        // Clearing the vector alone would leave node and job holding each other, never freed.
        node->read.reset();  // which holds the node
    }
    nodes.clear();
}

}  // namespace dos::walk
