// The shared confirmation dialog: its code loads once the page is drawn, before anyone asks.
import { ArrowRight } from "lucide-react";
import { Dialog as DialogPrimitive } from "radix-ui";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { SimpleTooltip, TooltipProvider } from "@/ui/kit/Tooltip";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { closedAnswer, type ConfirmAnswer, type ConfirmRequest, type MergeEndpoint } from "./confirmation";

export function ConfirmDialog({
  request,
  onAnswer,
}: {
  request: ConfirmRequest;
  onAnswer: (answer: ConfirmAnswer) => void;
}) {
  const t = useTranslate();
  const { message, options } = request;
  const merge = options.merge;
  const title = options.title ?? t(merge ? "workspace.mergeConfirm" : "confirm.title");
  // A merge shows its endpoints in the diagram; the caller's question says what the merge does.
  const text = merge && !message.trim() ? t("account.actionMergeHint") : message;
  return (
    <DialogPrimitive.Root open onOpenChange={(open) => !open && onAnswer(closedAnswer(options))}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className="fixed inset-0 z-[80] bg-black/40 backdrop-blur-sm" />
        <DialogPrimitive.Content
          data-slot="confirm-dialog"
          className={mergeClassNames(
            "fixed left-1/2 top-1/2 z-[80] flex w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 flex-col gap-4",
            "rounded-2xl border border-border bg-card text-card-foreground shadow-card focus:outline-none",
            merge ? "max-w-2xl" : "max-w-md",
          )}
        >
          <DialogHeader>
            <DialogTitle>{title}</DialogTitle>
            <DialogDescription className="whitespace-pre-line">{text}</DialogDescription>
          </DialogHeader>
          {merge ? <MergeDiagram source={merge.source} target={merge.target} /> : null}
          <DialogFooter>
            {options.dismissLabel ? (
              <Button variant="ghost" onClick={() => onAnswer("dismiss")}>
                {options.dismissLabel}
              </Button>
            ) : null}
            <Button variant="outline" onClick={() => onAnswer("cancel")}>
              {options.cancelLabel ?? t("confirm.cancel")}
            </Button>
            <Button
              variant={options.destructive === false ? "default" : "destructive"}
              onClick={() => onAnswer("confirm")}
            >
              {options.confirmLabel ?? t("confirm.continue")}
            </Button>
          </DialogFooter>
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}

function endpointName(endpoint: MergeEndpoint): string {
  return endpoint.tasks.length ? endpoint.tasks.map((task) => task.label).join(", ") : endpoint.branch;
}

function MergeDiagram({ source, target }: { source: MergeEndpoint; target: MergeEndpoint }) {
  const t = useTranslate();
  return (
    <TooltipProvider delayDuration={250}>
      <div
        role="group"
        aria-label={t("workspace.mergeInto", { parent: endpointName(target) })}
        className="mx-6 flex items-center justify-center gap-4 rounded-xl bg-muted px-4 py-5"
      >
        <MergeEndpointView endpoint={source} />
        <ArrowRight className="size-6 shrink-0 text-muted-foreground" aria-hidden />
        <MergeEndpointView endpoint={target} highlighted />
      </div>
    </TooltipProvider>
  );
}

function MergeEndpointView({ endpoint, highlighted = false }: { endpoint: MergeEndpoint; highlighted?: boolean }) {
  const className = mergeClassNames(
    "rounded-lg border px-3 py-2 font-mono text-2xl",
    highlighted ? "border-primary bg-primary/10 text-primary" : "border-border bg-card",
  );
  if (endpoint.tasks.length === 0)
    return <span className={mergeClassNames(className, "text-base")}>{endpoint.branch}</span>;
  return (
    <div className={mergeClassNames(className, "flex flex-wrap gap-2")}>
      {endpoint.tasks.map((task) => (
        <SimpleTooltip key={task.id} content={`${task.title} · ${endpoint.branch}`}>
          <span tabIndex={0}>{task.label}</span>
        </SimpleTooltip>
      ))}
    </div>
  );
}
