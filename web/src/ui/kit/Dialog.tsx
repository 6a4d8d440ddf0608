import { Dialog as DialogPrimitive } from "radix-ui";
import { Loader2, X } from "lucide-react";
import type { ComponentProps } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";

export const Dialog = DialogPrimitive.Root;
export const DialogTrigger = DialogPrimitive.Trigger;
export const DialogClose = DialogPrimitive.Close;

export type DialogContentProps = ComponentProps<typeof DialogPrimitive.Content> & {
  busy?: boolean;
  hideCloseButton?: boolean;
  overlayClassName?: string;
  /** Where the dialog is placed: the body of this page's document unless another window's is given. */
  container?: HTMLElement | null;
};

export function DialogContent({
  className,
  children,
  busy = false,
  hideCloseButton = false,
  overlayClassName,
  container,
  ...props
}: DialogContentProps) {
  const t = useTranslate();
  return (
    <DialogPrimitive.Portal container={container}>
      <DialogPrimitive.Overlay
        className={mergeClassNames("fixed inset-0 z-50 bg-black/40 backdrop-blur-sm", overlayClassName)}
      />
      <DialogPrimitive.Content
        data-slot="dialog-content"
        aria-busy={busy || undefined}
        className={mergeClassNames(
          "fixed left-1/2 top-1/2 z-50 flex max-h-[92dvh] w-[calc(100%-2rem)] max-w-lg -translate-x-1/2 -translate-y-1/2 flex-col",
          "rounded-2xl border border-border bg-card text-card-foreground shadow-card focus:outline-none",
          className,
        )}
        {...props}
      >
        {children}
        {busy ? (
          <div className="absolute inset-0 grid place-items-center rounded-2xl bg-card/80">
            <div role="status" aria-live="polite" className="flex items-center gap-2 text-sm text-muted-foreground">
              <Loader2 className="size-4 animate-spin" aria-hidden />
              {t("common.saving")}
            </div>
          </div>
        ) : null}
        {hideCloseButton ? null : (
          <DialogPrimitive.Close
            disabled={busy}
            className="absolute right-3 top-3 rounded-md p-1.5 text-muted-foreground transition hover:bg-accent hover:text-foreground disabled:pointer-events-none disabled:opacity-50"
          >
            <X className="size-4" aria-hidden />
            <span className="sr-only">{t("common.close")}</span>
          </DialogPrimitive.Close>
        )}
      </DialogPrimitive.Content>
    </DialogPrimitive.Portal>
  );
}

export const dialogLayoutClassNames = {
  header: "border-b border-border px-6 py-4",
  body: "px-6 py-4",
  footer: "border-t border-border px-6 py-4",
};

export function DialogHeader({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={mergeClassNames("flex flex-col gap-1.5 px-6 pt-6 text-center sm:text-left", className)}
      {...props}
    />
  );
}

export function DialogBody({ className, ...props }: ComponentProps<"div">) {
  return <div className={mergeClassNames("min-h-0 flex-1 overflow-y-auto px-6 py-4", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={mergeClassNames("flex flex-col-reverse gap-2 px-6 pb-6 sm:flex-row sm:justify-end", className)}
      {...props}
    />
  );
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return (
    <DialogPrimitive.Title className={mergeClassNames("text-lg font-semibold leading-tight", className)} {...props} />
  );
}

export function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return (
    <DialogPrimitive.Description className={mergeClassNames("text-sm text-muted-foreground", className)} {...props} />
  );
}
