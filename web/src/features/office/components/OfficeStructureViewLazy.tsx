import { Suspense } from "react";
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
import { PageLoadingFallback } from "@/ui/layout/BootScreen";
import type { OfficeStructureViewProps } from "./OfficeStructureView";

const OfficeStructureViewPage = preloadableLazy(() =>
  import("./OfficeStructureView").then((module) => module.OfficeStructureView),
);

/** The office home, its code loaded once the workspace shows it, so that the first script stays small. */
export function OfficeStructureView(props: OfficeStructureViewProps) {
  return (
    <Suspense fallback={<PageLoadingFallback />}>
      <OfficeStructureViewPage {...props} />
    </Suspense>
  );
}

/** Fetches the office home's code ahead of the workspace's first render. */
export function preloadOfficeHome(): Promise<void> {
  return OfficeStructureViewPage.preload();
}
