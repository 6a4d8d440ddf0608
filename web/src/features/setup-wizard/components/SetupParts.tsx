import type { ReactNode } from "react";
import { Loader2 } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";

export type BadgeTone = "success" | "warning" | "muted";

const TONES: Record<BadgeTone, string> = {
  success: "bg-emerald-100 text-emerald-800",
  warning: "bg-amber-100 text-amber-800",
  muted: "bg-muted text-muted-foreground",
};

export function StatusBadge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
  return (
    <span className={mergeClassNames("rounded-full px-2 py-0.5 text-xs font-medium", TONES[tone])}>{children}</span>
  );
}

export function StepHeader({ title, body, badge }: { title: string; body: string; badge?: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center gap-2">
        <h2 className="text-lg font-semibold">{title}</h2>
        {badge}
      </div>
      <p className="text-sm text-muted-foreground">{body}</p>
    </div>
  );
}

export function BusyButton({
  busy,
  disabled,
  onClick,
  children,
  variant,
}: {
  busy: boolean;
  disabled: boolean;
  onClick: () => void;
  children: ReactNode;
  variant?: "default" | "outline";
}) {
  return (
    <Button variant={variant} disabled={disabled} onClick={onClick}>
      {busy ? <Loader2 className="size-4 animate-spin" aria-hidden /> : null}
      {children}
    </Button>
  );
}

/** The download page and recheck buttons every tool step offers. */
export function DownloadAndRecheck({
  url,
  disabled,
  checking,
  onRecheck,
}: {
  url?: string | null;
  disabled: boolean;
  checking: boolean;
  onRecheck: () => void;
}) {
  const t = useTranslate();
  return (
    <>
      {url ? (
        <Button variant="outline" disabled={disabled} onClick={() => void openExternalUrl(url)}>
          {t("desktop.downloadPage")}
        </Button>
      ) : null}
      <BusyButton variant="outline" busy={checking} disabled={disabled} onClick={onRecheck}>
        {t("desktop.recheck")}
      </BusyButton>
    </>
  );
}

export function ToolLine({ name, version, path }: { name: string; version?: string | null; path?: string | null }) {
  return (
    <p className="text-sm">
      <span className="font-medium">{version ? `${name} ${version}` : name}</span>
      {path ? <span className="ml-2 font-mono text-xs text-muted-foreground">{path}</span> : null}
    </p>
  );
}
