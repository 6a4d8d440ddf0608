export function Logo({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 64 64" className={className} aria-hidden>
      <rect width="64" height="64" rx="16" fill="#274bc8" />
      <rect x="14" y="40" width="36" height="8" rx="3" fill="#f6f1ea" />
      <rect x="20" y="16" width="10" height="22" rx="3" fill="#f6f1ea" opacity="0.85" />
      <rect x="34" y="24" width="10" height="14" rx="3" fill="#f6f1ea" opacity="0.6" />
    </svg>
  );
}
