// The user's round picture; without a custom one, the product logo drawn large and off-centre.

export function Avatar({ url, custom, size }: { url: string; custom: boolean; size: number }) {
  return (
    <span className="inline-block shrink-0 overflow-hidden rounded-full bg-(--surface-subtle)" style={{ width: size, height: size }} aria-hidden="true">
      {custom ? (
        <img src={url} alt="" className="h-full w-full object-cover" draggable={false} />
      ) : (
        <img src={url} alt="" className="h-[160%] w-[160%] max-w-none translate-x-[-12%] translate-y-[-8%]" draggable={false} />
      )}
    </span>
  );
}
