#include "walk_node.h"

namespace dos::walk {

WalkPlace PlaceOf(const Job& job) {
    if (job.kind == Job::Kind::ReadFiles) {
        return {&job.node->place, job.files.front()};
    }
    return EntryOf(job.node->place);
}

std::shared_ptr<Node> NewStartNode(const std::string& root) {
    auto node = std::make_shared<Node>();
    node->handle.name = root;
    node->read = std::make_shared<Job>(Job::Kind::ReadDirectory, node);
    return node;
}

std::shared_ptr<Node> NewChildNode(const std::shared_ptr<Node>& parent, std::uint32_t ordinal) {
    auto node = std::make_shared<Node>();
    const std::uint32_t index = parent->subdirs[ordinal];
    node->parent = parent;
    node->place = {&parent->place, index, parent->place.depth + 1};
    node->handle.parent = &parent->handle;
    node->handle.name = parent->listing->name(index);
    node->ordinal = ordinal;
    node->read = std::make_shared<Job>(Job::Kind::ReadDirectory, node);
    return node;
}

}  // namespace dos::walk
