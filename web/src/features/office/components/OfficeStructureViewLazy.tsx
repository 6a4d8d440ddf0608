import { lazy, Suspense } from "react";
import { PageLoadingFallback } from "@/ui/layout/BootScreen";
import type { OfficeStructureViewProps } from "./OfficeStructureView";

const OfficeStructureViewPage = lazy(() =>
  import("./OfficeStructureView").then((module) => ({ default: module.OfficeStructureView })),
);

/** The office home, its code loaded once the workspace shows it, so that the first script stays small. */
export function OfficeStructureView(props: OfficeStructureViewProps) {
  return (
    <Suspense fallback={<PageLoadingFallback />}>
      <OfficeStructureViewPage {...props} />
    </Suspense>
  );
}
