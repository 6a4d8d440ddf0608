-- The office directory lists an account's members to its members only,
-- matching the query against names and e-mails as plain text.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bruno'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bruno');
select tests.new_account('Beta', 'dan');

select is(tests.read_as('alice', format(
  $$select string_agg(row ->> 'email', ',') from public.get_office_directory(%L, null, %L, false, 20, 0) row$$,
  tests.account('Alfa'), query)), expected, label)
from (values
  ('', 'alice@test.local,bruno@test.local', 'an empty query lists every member'),
  ('BRU', 'bruno@test.local', 'a name matches ignoring case'),
  ('test.local', 'alice@test.local,bruno@test.local', 'an e-mail part matches'),
  ('%', null, 'a pattern character is plain text'),
  ('dan', null, 'a member of another account is not listed')
) as t(query, expected, label);

select tests.refused('dan', format($$select * from public.get_office_directory(%L)$$, tests.account('Alfa')),
  '42501', 'Non fai parte di questo account.', 'a non-member cannot read the directory');
select tests.refused('alice', format($$select * from public.get_office_directory(%L, null, '', false, 501, 0)$$,
  tests.account('Alfa')), 'PJ008', 'Dati non validi: p_limit, p_offset.', 'a limit above 500 is refused');

select * from finish();
rollback;
