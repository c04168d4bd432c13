#!/usr/bin/python3
"""Writes JOSA.DAT: common Korean postpositions in code page 949, each followed by the two-set
keys of each of its syllables. Run with Debian's python3 from this folder."""
import unicodedata

INITIAL = 'r R s e E f a q Q t T d w W c z x v g'.split()
MEDIAL = 'k o i O j p u P h hk ho hl y n nj np nl b m ml l'.split()
FINAL = [''] + 'r R rt s sw sg e f fr fa fq ft fx fv fg a q qt t T d w c z x v g'.split()
WORDS = ('은 는 이 가 을 를 의 에 에서 에게 께 께서 한테 으로 로 와 과 도 만 까지 부터 보다 처럼 '
         '이나 나 이랑 랑 하고 이다 입니다 이야 야 아 요 이요').split()


def keys(syllable):
    s = ord(syllable) - 0xAC00
    return INITIAL[s // 588] + MEDIAL[s % 588 // 28] + FINAL[s % 28]


with open('JOSA.DAT', 'wb') as f:
    for w in WORDS:
        assert unicodedata.normalize('NFC', w) == w
        f.write(w.encode('cp949') + b' ' + ' '.join(keys(c) for c in w).encode('ascii') + b'\r\n')
