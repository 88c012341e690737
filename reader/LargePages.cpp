#include "LargePages.h"

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h> // CV_AUTOSTEP

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Buffers of at least this size are aligned to a large page and marked for large pages; smaller ones are left to
// OpenCV's own allocation.
constexpr std::size_t LargeBuffer = std::size_t(4) << 20;
constexpr std::size_t LargePage = std::size_t(2) << 20;
// Marks a buffer that this allocator took whole from the C library, in UMatData::userdata.
char TakenWhole;

class TLargePageAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int Dims, const int* Sizes, int Type, void* Data, size_t* Step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override
    {
        // A row's step (and a plane's) as OpenCV lays a continuous array out, unless the caller's data came with
        // its own.
        std::size_t Total = CV_ELEM_SIZE(Type);
        for (int I = Dims - 1; I >= 0; --I) {
            if (Step) {
                if (Data && Step[I] != CV_AUTOSTEP) {
                    CV_Assert(Total <= Step[I]);
                    Total = Step[I];
                } else
                    Step[I] = Total;
            }
            Total *= std::size_t(Sizes[I]);
        }
        auto* U = new cv::UMatData(this);
        U->size = Total;
        if (Data) {
            U->data = U->origdata = static_cast<uchar*>(Data);
            U->flags |= cv::UMatData::USER_ALLOCATED;
            return U;
        }
        void* Buffer = nullptr;
        if (Total >= LargeBuffer) {
            const std::size_t Rounded = (Total + LargePage - 1) / LargePage * LargePage;
            if (posix_memalign(&Buffer, LargePage, Rounded) == 0) {
#if defined(MADV_HUGEPAGE)
                madvise(Buffer, Rounded, MADV_HUGEPAGE); // advice only: without large pages the buffer serves
#endif
                U->userdata = &TakenWhole;
            } else
                Buffer = nullptr;
        }
        if (!Buffer)
            Buffer = cv::fastMalloc(Total);
        U->data = U->origdata = static_cast<uchar*>(Buffer);
        return U;
    }

    bool allocate(cv::UMatData* U, cv::AccessFlag, cv::UMatUsageFlags) const override { return U != nullptr; }

    void deallocate(cv::UMatData* U) const override
    {
        if (!U)
            return;
        CV_Assert(U->urefcount == 0 && U->refcount == 0);
        if (!(U->flags & cv::UMatData::USER_ALLOCATED)) {
            if (U->userdata == &TakenWhole)
                std::free(U->origdata);
            else
                cv::fastFree(U->origdata);
            U->origdata = nullptr;
        }
        delete U;
    }
};

} // namespace

void UseLargePagesForPictures()
{
    // Never destroyed: pictures may outlive main's objects.
    static const auto* Allocator = new TLargePageAllocator;
    cv::Mat::setDefaultAllocator(const_cast<TLargePageAllocator*>(Allocator));
}
