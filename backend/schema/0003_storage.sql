-- Storage: buckets and the metadata of their objects. The bytes live on the
-- server's disk, one file per object version; which rows (and so which
-- objects) a caller reaches is decided by the policies on storage.objects.
create schema if not exists storage;
grant usage on schema storage to anon, authenticated, service_role;

create table storage.buckets (
  id text primary key check (id ~ '^[A-Za-z0-9][A-Za-z0-9_.-]{0,62}$'),
  name text not null unique,
  owner uuid,
  public boolean not null default false,
  file_size_limit bigint check (file_size_limit is null or file_size_limit > 0),
  allowed_mime_types text[],
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table storage.objects (
  id uuid primary key default extensions.gen_random_uuid(),
  bucket_id text not null references storage.buckets (id),
  name text not null,
  owner uuid default auth.uid(),
  -- the file holding the current bytes; a new upload writes a new version
  version text not null,
  metadata jsonb,
  path_tokens text[] generated always as (string_to_array(name, '/')) stored,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_accessed_at timestamptz not null default now(),
  unique (bucket_id, name)
);
create index objects_bucket_prefix_idx on storage.objects (bucket_id, name text_pattern_ops);

alter table storage.buckets enable row level security;
alter table storage.objects enable row level security;
grant select on storage.buckets to anon, authenticated;
grant all on storage.buckets to service_role;
grant select, insert, update, delete on storage.objects to anon, authenticated, service_role;

-- Bucket settings are not secret: every caller may read them.
create policy buckets_read on storage.buckets for select using (true);

-- The folders of an object name ("a/b/c.png" -> {a,b}), for policies keyed by
-- the leading ids of the path.
create function storage.foldername(p_name text) returns text[]
language sql immutable
as $$ select (string_to_array(p_name, '/'))[1:array_length(string_to_array(p_name, '/'), 1) - 1] $$;

create function storage.filename(p_name text) returns text
language sql immutable
as $$ select (string_to_array(p_name, '/'))[array_length(string_to_array(p_name, '/'), 1)] $$;

create function storage.extension(p_name text) returns text
language sql immutable
as $$ select lower(reverse(split_part(reverse(storage.filename(p_name)), '.', 1))) $$;

grant execute on function storage.foldername(text), storage.filename(text), storage.extension(text)
  to anon, authenticated, service_role;
