#pragma once

#include "app/link/ISingletonContainer.h"

#include <memory>
#include <mutex>

namespace tools {

// Holds the one shared T of the process. create() makes it once; later calls
// do nothing. The container releases its share when the process ends.
template <class T>
class SingletonContainer final : public ISingletonContainer
{
public:
    static SingletonContainer &container()
    {
        static SingletonContainer instance;
        return instance;
    }

    // The shared object, made first when it does not exist yet.
    static std::shared_ptr<T> shared()
    {
        SingletonContainer &holder = container();
        holder.create();
        return holder.instance();
    }

    void create() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mInstance)
            mInstance = std::make_shared<T>();
    }

    std::shared_ptr<T> instance() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mInstance;
    }

    SingletonContainer(const SingletonContainer &) = delete;
    SingletonContainer &operator=(const SingletonContainer &) = delete;

private:
    SingletonContainer() = default;

    mutable std::mutex mMutex;
    std::shared_ptr<T> mInstance;
};

} // namespace tools
