"""tax-lines' own rows: every byte it writes after its prompt, at each zone
limit and where a change of its arithmetic would show."""
import unittest

import answers
from harness import ProgramTest, row

taxed = answers.tax_lines.taxed
untaxed = answers.tax_lines.untaxed

# Below 9168 the tax is the fixed text 0; negative amounts, which get it
# too, are rows of every calculator (calculators_test.py).
BELOW_ZONE2 = [
    row("zone1_5000", "5000\n", untaxed("5000.00")),
    row("just_below_9168", "9167.99\n", untaxed("9167.99")),
    # The double just below the limit, which "%.2f" shows as the limit.
    row("nearest_double_below_9168", "9167.999999999998\n", untaxed("9168.00")),
]

# The limits are exclusive, and the net keeps the cents of the tax. Just
# below a limit and at it, the two zones' formulas print different taxes or
# nets.
ZONES = [
    row("limit_9168_in_zone2", "9168\n", taxed("9168.00", "0", "9168.00")),
    row("zone2_9168_5", "9168.5\n", taxed("9168.50", "0", "9168.43")),
    row("zone2_below_14254", "14253.5\n", taxed("14253.50", "965", "13288.05")),
    row("limit_14254_in_zone3", "14254\n", taxed("14254.00", "965", "13288.42")),
    # The doubles just below the limits: zone 2's formula leaves another net.
    row("nearest_double_below_14254", "14253.999999999998\n", taxed("14254.00", "965", "13288.43")),
    row("zone3_30000", "30000\n", taxed("30000.00", "5275", "24724.31")),
    row("zone3_below_55960", "55959\n", taxed("55959.00", "14720", "41238.09")),
    row("nearest_double_below_55960", "55959.99999999999\n", taxed("55960.00", "14721", "41238.67")),
    row("limit_55960_in_zone4", "55960\n", taxed("55960.00", "14722", "41237.70")),
    row("zone4_55995", "55995\n", taxed("55995.00", "14736", "41258.00")),
    # Where the exact tax is a whole number, the least change of zone 4's
    # rate or deduction moves the cut.
    row("zone4_whole_tax_59945", "59945\n", taxed("59945.00", "16396", "43549.00")),
    row("zone4_whole_tax_100045", "100045\n", taxed("100045.00", "33238", "66807.00")),
    row("zone4_below_265326", "265325\n", taxed("265325.00", "102655", "162669.40")),
    row("limit_265326_in_zone5", "265326\n", taxed("265326.00", "102656", "162669.98")),
    row("zone5_above_265326", "265326.9\n", taxed("265326.90", "102656", "162670.48")),
    row("largest_32_bit_tax", "4772223085\n", taxed("4772223085.00", "2147483647", "2624739437.43")),
]

# The net shows the tax to the cent, so each row fails if one piece of the
# arithmetic changes: a coefficient by one unit in its last written digit
# (the cut 9.801e-6 and 2.161e-6 included), an anchor, or the double
# precision of a distance or of the tax. Zone 1 takes the net as amount - 0,
# which keeps the sign of -0.
ARITHMETIC = [
    row("zone2_coefficients", "14000\n", taxed("14000.00", "905", "13094.68")),
    row("zone2_anchor_9168", "13036\n", taxed("13036.00", "688", "12347.84")),
    row("zone2_distance_in_double", "9275.09\n", taxed("9275.09", "15", "9259.98")),
    row("zone3_coefficients_and_anchor", "34862\n", taxed("34862.00", "6823", "28038.93")),
    row("zone3_distance_in_double", "14297.85\n", taxed("14297.85", "976", "13321.75")),
    row("zone4_coefficients", "120875\n", taxed("120875.00", "41986", "78888.40")),
    row("zone4_tax_in_double", "226574.56\n", taxed("226574.56", "86380", "140194.14")),
    row("zone5_coefficients", "2767823\n", taxed("2767823.00", "1228779", "1539043.33")),
    # Measured from 265326 instead, the tax would be 642176.
    row("zone5_reference_form", "1464257.90\n", taxed("1464257.90", "642175", "822082.53")),
    row("zone1_minus_zero", "-0\n", untaxed("-0.00")),
    # The cut coefficients are doubles: held as floats, 9.801e-6 and
    # 2.161e-6 move the net by a cent here.
    row("zone2_cut_in_double", "12893\n", taxed("12893.00", "657", "12235.50")),
    row("zone3_cut_in_double", "18836\n", taxed("18836.00", "2109", "16726.75")),
    # The formulas are evaluated as written, (0.14 + d·9.801e-6)·d and
    # (0.2397 + d·2.161e-6)·d + 965.58. Multiplied out or regrouped, they
    # round differently, which moves the net by a cent at these amounts.
    row("zone2_order_as_written", "9314.1212386418174\n", taxed("9314.12", "20", "9293.46")),
    row("zone3_order_as_written", "14484.527215025688\n", taxed("14484.53", "1020", "13463.57")),
    # Amounts whose tax lands on a whole euro to the last bit, where a
    # coefficient or an anchor changed in its last bit, up or down, moves
    # the cut. Zone 5's deduction lowered so changes no tax of any amount:
    # the difference rounds as before in every binade.
    row("zone2_anchor_bit_up", "10100.041803234983\n", taxed("10100.04", "139", "9961.04")),
    row("zone2_linear_bit_down", "9991.906220492248\n", taxed("9991.91", "122", "9869.91")),
    row("zone2_quadratic_bit_up", "14045.43272193721\n", taxed("14045.43", "915", "13129.43")),
    row("zone2_quadratic_bit_down", "12171.97797303067\n", taxed("12171.98", "509", "11662.98")),
    row("zone3_anchor_down_base_up_bit", "22785.962227766064\n", taxed("22785.96", "3167", "19617.96")),
    row("zone3_linear_bit_up", "44768.26382446778\n", taxed("44768.26", "10291", "34476.26")),
    row("zone3_quadratic_bit_up", "54495.63513628395\n", taxed("54495.64", "14110", "40384.64")),
    row("zone3_quadratic_bit_down", "41105.57829628554\n", taxed("41105.58", "8960", "32145.58")),
    row("zone5_deduction_bit_up", "318541.5111111111\n", taxed("318541.51", "126603", "191938.51")),
]


class tax_lines(ProgramTest):
    program = "tax-lines"

    def test_below_zone2(self):
        self.check_rows(BELOW_ZONE2)

    def test_zones(self):
        self.check_rows(ZONES)

    def test_arithmetic(self):
        self.check_rows(ARITHMETIC)


if __name__ == "__main__":
    unittest.main()
