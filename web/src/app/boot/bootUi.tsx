import { StrictMode, Suspense, type ComponentType } from "react";
import { createRoot, type Root } from "react-dom/client";
import { toast } from "sonner";
import { resolveLocale } from "@/platform/i18n/detection";
import { loadFirstViewTexts, loadPageTexts } from "@/platform/i18n/dictionaries";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { loadPersistentStore, PERSISTENT_STORAGE_ERROR_EVENT } from "@/platform/store/persistentStore";
// The reset-link watcher must be listening before the backend client, which
// the boot modules below create, reads a recovery link's tokens from the
// address: it does so right after this synchronous module pass, and misses
// nobody registered in it. A lazily loaded root would come too late.
import "@/features/auth";
import { startThemeController } from "@/features/theme";
import { LoadFailurePage } from "./LoadFailurePage";
import { RootBoundary } from "./RootBoundary";
import { chooseRoot, type RootKind } from "./roots";
import { registerServiceWorker } from "./serviceWorker";

/** A root's code: its component and, where it has one, what it starts before its first render. */
type RootModule = { default: ComponentType; prepare?: () => Promise<void> };

const ROOTS: Record<RootKind, () => Promise<RootModule>> = {
  main: () => import("@/app/roots/MainApp"),
  persona: () => import("@/app/roots/PersonaRoot"),
  dragPreview: () => import("@/app/roots/DragPreviewRoot"),
};

// The agent runs this window had before a reload are restored before its
// root prepares; the runtime's code loads beside the root's.
async function restoreRuns(kind: RootKind): Promise<void> {
  if (kind === "dragPreview") return;
  const { restoreAgentRuntime } = await import("@/features/agent-runtime");
  restoreAgentRuntime();
}

// The root is drawn once its code is in, never through a suspended first
// render: a fallback shown at the root makes React hold back the page's
// next reveals for a moment (its throttling of Suspense reveals).
async function loadRoot(kind: RootKind): Promise<ComponentType> {
  const [loaded] = await Promise.all([ROOTS[kind](), restoreRuns(kind)]);
  await loaded.prepare?.();
  return loaded.default;
}

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** From the first script to the first rendered view of this window; the root drawn into is answered. */
export async function bootUi(): Promise<Root> {
  const insideDesktop = isDesktopApp();
  const kind = chooseRoot(window.location.pathname, insideDesktop);
  document.documentElement.classList.toggle("desktop-tobbin", kind === "persona");
  if (kind === "main") registerServiceWorker();

  const container = document.getElementById("root");
  if (!container) throw new Error("The page has no root element");
  const root = createRoot(container);

  window.addEventListener(PERSISTENT_STORAGE_ERROR_EVENT, () => {
    toast.error(translate("errors.localSaveFailed"));
  });

  try {
    if (insideDesktop && kind !== "dragPreview") await loadPersistentStore();
    startThemeController();
    // The window's texts load beside the root's code: neither waits for the other. The main
    // window's first view needs only its own (its workspace loads the rest with its code).
    const locale = resolveLocale();
    const texts = kind === "main" ? loadFirstViewTexts(locale) : loadPageTexts(locale);
    const [Root] = await Promise.all([loadRoot(kind), texts]);
    root.render(
      <StrictMode>
        <RootBoundary>
          <Suspense fallback={null}>
            <Root />
          </Suspense>
        </RootBoundary>
      </StrictMode>,
    );
  } catch (failure) {
    root.render(<LoadFailurePage message={failureText(failure)} />);
  }
  return root;
}
