/** The small folder outline at the start of every project row. */
export function IconaCartella() {
  return (
    <svg class="prj-icona" viewBox="0 0 20 20" width="18" height="18" aria-hidden="true">
      <path
        d="M2.5 5.5a1.5 1.5 0 0 1 1.5-1.5h3.6l1.8 2h6.6a1.5 1.5 0 0 1 1.5 1.5v7a1.5 1.5 0 0 1-1.5 1.5H4a1.5 1.5 0 0 1-1.5-1.5z"
        fill="none"
        stroke="currentColor"
        stroke-width="1.4"
        stroke-linejoin="round"
      />
    </svg>
  );
}
